#include "backends/mqtt/Libmosquitto.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace mqtt {

namespace {

engine::Result<const Libmosquitto*> load(const std::string& file) {
    const std::string what = "live scores: cannot load " + file +
                             ", the MQTT library (Debian package libmosquitto1, version 1.6 or later): ";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return engine::Error{what + (why ? why : "not found")};
    }
    auto functions = std::make_unique<Libmosquitto>();
#define KESTRELMARK_LIBMOSQUITTO_LOOK_UP(member, function)                                       \
    functions->member = reinterpret_cast<decltype(functions->member)>(dlsym(handle, #function)); \
    if (!functions->member) {                                                                    \
        dlclose(handle);                                                                         \
        return engine::Error{what + "it has no " #function};                                     \
    }
    KESTRELMARK_LIBMOSQUITTO_FUNCTIONS(KESTRELMARK_LIBMOSQUITTO_LOOK_UP)
#undef KESTRELMARK_LIBMOSQUITTO_LOOK_UP
    functions->libInit();
    return functions.release();
}

}  // namespace

engine::Result<const Libmosquitto*> loadLibmosquitto(const std::string& file) {
    // A library stays loaded for the rest of the process, feeds coming and going: the table is
    // never destroyed, so that no feed outlives its functions at exit.
    static std::mutex lock;
    static auto* loaded = new std::map<std::string, engine::Result<const Libmosquitto*>>;
    std::lock_guard<std::mutex> held(lock);
    auto at = loaded->find(file);
    if (at == loaded->end()) at = loaded->emplace(file, load(file)).first;
    return at->second;
}

}  // namespace mqtt
