// Tests of the export table against the header and against the symbols the
// shared library really exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "exports/export_table.h"
#include "molva.h"
#include "support/test_support.h"

namespace molva {
namespace {

template <class F>
struct Arity;
template <class R, class... A>
struct Arity<R(A...)> {
  static constexpr int value = sizeof...(A);
  static constexpr bool all_fit_32_bits = ((sizeof(A) <= 4 || std::is_pointer_v<A>)&&...);
};

// Every row names a declared export whose argument count is the table's,
// and every argument is one 32-bit value (or a pointer).
#define MOLVA_CHECK_ROW(name, ordinal, count)                                    \
  static_assert(Arity<decltype(name)>::value == count, #name " argument count"); \
  static_assert(Arity<decltype(name)>::all_fit_32_bits, #name " argument widths");
MOLVA_EXPORT_TABLE(MOLVA_CHECK_ROW)
#undef MOLVA_CHECK_ROW

struct Row {
  const char* name;
  int ordinal;
  int count;
};

const Row kRows[] = {
#define MOLVA_ROW(name, ordinal, count) {#name, ordinal, count},
    MOLVA_EXPORT_TABLE(MOLVA_ROW)
#undef MOLVA_ROW
};

TEST(ExportTable, OrdinalsOneTo108EachOnce) {
  ASSERT_EQ(std::size(kRows), 108u);
  std::set<int> ordinals;
  std::set<std::string> names;
  for (const Row& r : kRows) {
    EXPECT_TRUE(ordinals.insert(r.ordinal).second) << r.name;
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_GE(r.ordinal, 1);
    EXPECT_LE(r.ordinal, 108);
  }
  EXPECT_EQ(ordinals.size(), 108u);
}

TEST(ExportTable, StubsAreInTheTable) {
  std::set<std::string> names;
  for (const Row& r : kRows) names.insert(r.name);
#define MOLVA_STUB_ROW(stub, argc) EXPECT_TRUE(names.count(#stub)) << #stub;
  MOLVA_STUB_EXPORTS(MOLVA_STUB_ROW)
#undef MOLVA_STUB_ROW
}

// The dynamic symbols of libmolva.so: every row of the table is exported
// (all 108 are built) with the six MemBlock functions (version
// MOLVA_<major>), and beside them only the tool's interface, molva::tool
// (version MOLVA_TOOL_<major>, for the molva tool alone).
TEST(ExportTable, SharedLibraryExportsExactlyTheTable) {
  int status = 0;
  std::string out = test::RunCommand(std::string("nm -D --defined-only ") + MOLVA_SHARED_LIBRARY, &status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> allowed = {"MemBlockAlloc", "MemBlockLock",    "MemBlockUnlock",
                                   "MemBlockSize",  "MemBlockReAlloc", "MemBlockFree"};
  for (const Row& r : kRows) allowed.insert(r.name);
  const std::string library_version = "MOLVA_" + std::to_string(MOLVA_VERSION_MAJOR);
  const std::string tool_version = "MOLVA_TOOL_" + std::to_string(MOLVA_VERSION_MAJOR);
  std::set<std::string> exported;
  size_t tool_symbols = 0;
  char type = 0;
  char symbol[1024];
  const char* p = out.c_str();
  int consumed = 0;
  while (std::sscanf(p, "%*s %c %1023s%n", &type, symbol, &consumed) == 2) {
    p += consumed;
    const std::string text = symbol;
    const size_t at = text.find("@@");
    const std::string name = text.substr(0, at);
    const std::string version = at == std::string::npos ? "" : text.substr(at + 2);
    if (type == 'A' && (name == library_version || name == tool_version)) continue;  // the version nodes
    // molva::tool's functions, as the compiler names them.
    if (name.rfind("_ZN5molva4tool", 0) == 0 || name.rfind("_ZNK5molva4tool", 0) == 0) {
      EXPECT_EQ(version, tool_version) << name;
      ++tool_symbols;
      continue;
    }
    exported.insert(name);
    EXPECT_TRUE(allowed.count(name)) << "exported but not in the table: " << name << " (" << type << ")";
    EXPECT_EQ(version, library_version) << name;
  }
  EXPECT_GT(tool_symbols, 0u) << "the tool's interface is missing";
  for (const std::string& required : allowed)
    EXPECT_TRUE(exported.count(required)) << "not exported: " << required;
}

}  // namespace
}  // namespace molva
