// Loaded by the dynamic-library tests. Plain C symbols only, so the loader can
// really unload it again (C++ unique symbols would pin it in memory).
extern "C" __attribute__((visibility("default"))) int ke_test_fixture_answer()
{
    return 42;
}
