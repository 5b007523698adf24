#pragma once

// libmosquitto, loaded when the live feed first starts rather than linked, so that a scorer
// without live scores never maps it nor the TLS library it brings (about 2 MB of memory).
// Implements: the functions of libmosquitto that MosquittoFeed calls, found by dlopen and dlsym
// in the library's file (libmosquitto.so.1 by default), once per file for the process, with
// mosquitto_lib_init called once; a missing file or function as an error that names it and the
// Debian package to install (the file's name comes from mqtt::FeedSettings).
// Does not: unload the library (its threads and TLS state live as long as the process).

#include <mosquitto.h>

#include <string>

#include "engine/Result.h"

namespace mqtt {

// Each entry: the member, the library's function.
#define KESTRELMARK_LIBMOSQUITTO_FUNCTIONS(X)                  \
    X(libInit, mosquitto_lib_init)                             \
    X(newClient, mosquitto_new)                                \
    X(destroy, mosquitto_destroy)                              \
    X(intOption, mosquitto_int_option)                         \
    X(threadedSet, mosquitto_threaded_set)                     \
    X(connectV5CallbackSet, mosquitto_connect_v5_callback_set) \
    X(publishV5CallbackSet, mosquitto_publish_v5_callback_set) \
    X(messageV5CallbackSet, mosquitto_message_v5_callback_set) \
    X(logCallbackSet, mosquitto_log_callback_set)              \
    X(usernamePwSet, mosquitto_username_pw_set)                \
    X(tlsSet, mosquitto_tls_set)                               \
    X(willSetV5, mosquitto_will_set_v5)                        \
    X(connectAsync, mosquitto_connect_async)                   \
    X(reconnectAsync, mosquitto_reconnect_async)               \
    X(loop, mosquitto_loop)                                    \
    X(subscribeV5, mosquitto_subscribe_v5)                     \
    X(publishV5, mosquitto_publish_v5)                         \
    X(disconnect, mosquitto_disconnect)                        \
    X(disconnectV5, mosquitto_disconnect_v5)                   \
    X(strerror, mosquitto_strerror)                            \
    X(reasonString, mosquitto_reason_string)

struct Libmosquitto {
#define KESTRELMARK_LIBMOSQUITTO_MEMBER(member, function) decltype(&::function) member = nullptr;
    KESTRELMARK_LIBMOSQUITTO_FUNCTIONS(KESTRELMARK_LIBMOSQUITTO_MEMBER)
#undef KESTRELMARK_LIBMOSQUITTO_MEMBER
};

// The library in `file`, loaded and started on the first call for it; later calls give the
// same functions, or the same error.
engine::Result<const Libmosquitto*> loadLibmosquitto(const std::string& file);

}  // namespace mqtt
