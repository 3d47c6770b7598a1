// The engine library's build profile. The game runtime compares it with its
// own at start-up and refuses to run against an engine of another profile.
extern "C" __attribute__((visibility("default"))) const char* KestrixEngine_BuildProfile()
{
    return "dev";
}
