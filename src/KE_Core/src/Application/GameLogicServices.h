#ifndef KE_GAME_LOGIC_SERVICES_H
#define KE_GAME_LOGIC_SERVICES_H
/* The C records the engine hands to a native game-logic library right after
 * loading it. Game code is built against these layouts without linking the
 * engine, so they stay plain C.
 *
 * Every service table starts with the same two fields: a version (the whole
 * first 8-byte word is zeroed before the version is written) and the host's
 * binding pointer, which every table function takes as its first argument.
 * The function pointers follow in slot order. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KE_SERVICE_TABLE_HEADER                                                                              \
    uint32_t version;                                                                                        \
    void* binding;

typedef struct KeSaveServices {
    KE_SERVICE_TABLE_HEADER
} KeSaveServices;

typedef struct KePhysicsServices {
    KE_SERVICE_TABLE_HEADER
} KePhysicsServices;

typedef struct KeInputServices {
    KE_SERVICE_TABLE_HEADER
} KeInputServices;

typedef struct KeContentServices {
    KE_SERVICE_TABLE_HEADER
} KeContentServices;

typedef struct KeAntiCheatServices {
    KE_SERVICE_TABLE_HEADER
} KeAntiCheatServices;

typedef struct KeNetServices {
    KE_SERVICE_TABLE_HEADER
} KeNetServices;

typedef struct KeKcServices {
    KE_SERVICE_TABLE_HEADER
} KeKcServices;

#undef KE_SERVICE_TABLE_HEADER

#define KE_ENGINE_SERVICES_VERSION 5u

/* Handed to KE_SetEngineServicesV2. Libraries without that export receive
 * only `save`, through KE_SetEngineServices. */
typedef struct KeEngineServices {
    uint32_t version;
    uint32_t reserved; /* zero: keeps the first word fully defined */
    const KeSaveServices* save;
    const KePhysicsServices* physics;
    const KeInputServices* input;
    const KeContentServices* content;
    const KeAntiCheatServices* antiCheat;
    const KeNetServices* net;
    const KeKcServices* kc;
} KeEngineServices;

#ifdef __cplusplus
}
#endif

#endif /* KE_GAME_LOGIC_SERVICES_H */
