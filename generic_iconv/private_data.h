#ifndef PRIVATE_DATA_H
#define PRIVATE_DATA_H

// A one-shot conversion's handle lives on its caller's stack with room for
// the encodings' private data, so that it allocates nothing.  An encoding
// whose data may live there says so beside its descriptor, by its type:
//
//     template <> struct icv_private_data<ucs4be_desc> { using type = uint32_t; };
//
// Its init_udata then finds the pointer already set into the room and puts
// the data into its initial state in place, as it does at every reset.  The
// data of an encoding that says nothing, or does not fit, is allocated as in
// any other handle.

#include <stddef.h>

#include <type_traits>

#include "generic_iconv.h"

inline constexpr size_t ICV_PRIVATE_DATA_ROOM = 16;

struct icv_private_data_room {
    alignas(ICV_PRIVATE_DATA_ROOM) unsigned char from[ICV_PRIVATE_DATA_ROOM];
    alignas(ICV_PRIVATE_DATA_ROOM) unsigned char to[ICV_PRIVATE_DATA_ROOM];
};

template <const enc_desc &Desc> struct icv_private_data {};

template <const enc_desc &Desc> constexpr bool icv_private_data_fits_room() {
    if constexpr (requires { typename icv_private_data<Desc>::type; }) {
        using T = typename icv_private_data<Desc>::type;
        // Nothing runs when the room goes out of scope.
        return sizeof(T) <= ICV_PRIVATE_DATA_ROOM && alignof(T) <= ICV_PRIVATE_DATA_ROOM &&
               std::is_trivially_destructible_v<T>;
    } else {
        return false;
    }
}

#endif
