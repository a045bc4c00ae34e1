/*
 * Turns a result code into text for logs and messages by scanning a fixed name table in order and
 * falling back to the code's 32-bit pattern in hex.
 */
#include "platform/component/result.h"

#include <cstdio>

namespace glim {
namespace {

struct NamedResult {
  HResult code;
  const char* name;
};

// Only the codes listed here get names; others declared in result.h, such as REGDB_E_CLASSNOTREG,
// print as hex, "0x80040154".
constexpr NamedResult kNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_ABORT, "E_ABORT"},
    {E_FAIL, "E_FAIL"},
    {E_PENDING, "E_PENDING"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
    {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
    {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
    {DISP_E_BADINDEX, "DISP_E_BADINDEX"},
    {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {CONNECT_E_NOCONNECTION, "CONNECT_E_NOCONNECTION"},
    {CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT"},
    {STG_E_INVALIDFUNCTION, "STG_E_INVALIDFUNCTION"},
    {STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND"},
    {STG_E_ACCESSDENIED, "STG_E_ACCESSDENIED"},
    {STG_E_WRITEFAULT, "STG_E_WRITEFAULT"},
    {STG_E_READFAULT, "STG_E_READFAULT"},
    {STG_E_MEDIUMFULL, "STG_E_MEDIUMFULL"},
};

}  // namespace

std::string ResultText(HResult hr) {
  for (const NamedResult& named : kNames) {
    if (named.code == hr) return named.name;
  }
  // Room for "0x", eight hex digits and the terminator (11 chars). The cast to uint32_t makes a
  // failure print as 0x8... instead of with a minus sign, and an unnamed success value 2 prints as
  // "0x00000002".
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(hr));
  return hex;
}

}  // namespace glim
