// Result codes of the component runtime: 32-bit values whose sign bit marks a failure, with the
// values the component model gives them (a host, a log line or a script sees these numbers).
//
// HResult is an enumeration without enumerators over int32_t: it compares, switches and prints
// as the number it is, is built from a number only on purpose (ResultFromBits), and is
// [[nodiscard]], so every call that returns one has its result used, or dropped visibly with
// `(void)` and the reason beside it.
#pragma once

#include <cstdint>
#include <string>

namespace glim {

enum [[nodiscard]] HResult : int32_t {};

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

// Builds a code from its 32-bit pattern (failure codes are written as unsigned hex).
constexpr HResult ResultFromBits(uint32_t bits) { return static_cast<HResult>(static_cast<int32_t>(bits)); }

inline constexpr HResult S_OK = ResultFromBits(0);
inline constexpr HResult S_FALSE = ResultFromBits(1);

inline constexpr HResult E_NOTIMPL = ResultFromBits(0x80004001);
inline constexpr HResult E_NOINTERFACE = ResultFromBits(0x80004002);
inline constexpr HResult E_POINTER = ResultFromBits(0x80004003);
inline constexpr HResult E_ABORT = ResultFromBits(0x80004004);
inline constexpr HResult E_FAIL = ResultFromBits(0x80004005);
// Not all of the data is there yet; ask again later (a download in progress).
inline constexpr HResult E_PENDING = ResultFromBits(0x8000000A);
inline constexpr HResult E_UNEXPECTED = ResultFromBits(0x8000FFFF);
inline constexpr HResult E_OUTOFMEMORY = ResultFromBits(0x8007000E);
inline constexpr HResult E_INVALIDARG = ResultFromBits(0x80070057);

// Late-bound dispatch.
inline constexpr HResult DISP_E_UNKNOWNINTERFACE = ResultFromBits(0x80020001);
inline constexpr HResult DISP_E_MEMBERNOTFOUND = ResultFromBits(0x80020003);
inline constexpr HResult DISP_E_PARAMNOTFOUND = ResultFromBits(0x80020004);
inline constexpr HResult DISP_E_TYPEMISMATCH = ResultFromBits(0x80020005);
inline constexpr HResult DISP_E_UNKNOWNNAME = ResultFromBits(0x80020006);
inline constexpr HResult DISP_E_NONAMEDARGS = ResultFromBits(0x80020007);
inline constexpr HResult DISP_E_BADVARTYPE = ResultFromBits(0x80020008);
inline constexpr HResult DISP_E_OVERFLOW = ResultFromBits(0x8002000A);
inline constexpr HResult DISP_E_BADINDEX = ResultFromBits(0x8002000B);
inline constexpr HResult DISP_E_BADPARAMCOUNT = ResultFromBits(0x8002000E);

// Class objects and connection points.
inline constexpr HResult CLASS_E_NOAGGREGATION = ResultFromBits(0x80040110);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = ResultFromBits(0x80040111);
inline constexpr HResult CONNECT_E_NOCONNECTION = ResultFromBits(0x80040200);
inline constexpr HResult CONNECT_E_CANNOTCONNECT = ResultFromBits(0x80040202);

// Registration and activation by name.
inline constexpr HResult REGDB_E_READREGDB = ResultFromBits(0x80040150);
inline constexpr HResult REGDB_E_WRITEREGDB = ResultFromBits(0x80040151);
inline constexpr HResult REGDB_E_CLASSNOTREG = ResultFromBits(0x80040154);
inline constexpr HResult SELFREG_E_CLASS = ResultFromBits(0x80040201);
inline constexpr HResult CO_E_CLASSSTRING = ResultFromBits(0x800401F3);
inline constexpr HResult CO_E_DLLNOTFOUND = ResultFromBits(0x800401F8);
inline constexpr HResult CO_E_ERRORINDLL = ResultFromBits(0x800401F9);

// Streams.
inline constexpr HResult STG_E_INVALIDFUNCTION = ResultFromBits(0x80030001);
inline constexpr HResult STG_E_FILENOTFOUND = ResultFromBits(0x80030002);
inline constexpr HResult STG_E_ACCESSDENIED = ResultFromBits(0x80030005);
inline constexpr HResult STG_E_WRITEFAULT = ResultFromBits(0x8003001D);
inline constexpr HResult STG_E_READFAULT = ResultFromBits(0x8003001E);
inline constexpr HResult STG_E_MEDIUMFULL = ResultFromBits(0x80030070);

// The code's name ("E_PENDING"), or its 32-bit pattern as "0x8XXXXXXX" when it has none here.
std::string ResultText(HResult hr);

}  // namespace glim
