#pragma once
// Feature switches in environment variables. A value is on exactly when its
// leading decimal integer (leading blanks, an optional sign, digits; 0 when
// there are none) is not 0. Whether an unset or empty variable counts as on
// is each switch's own rule. Callers read a switch once per process, under a
// thread-safe one-time initialisation (a function-local static).

namespace KE {

// `value` is the variable's text, null when unset.
bool envSwitchOn(const char* value, bool unsetOrEmptyIsOn);

} // namespace KE
