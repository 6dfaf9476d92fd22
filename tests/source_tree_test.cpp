// Tests of the source tree's shape: every #include of src/ follows the
// layer order that src/README.md lists (no folder includes one below it),
// every folder of src/ has its place in that list, and no headers include
// each other in a cycle (a header and its .cpp counting as one module).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace molva {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(MOLVA_SOURCE_DIR) / "src";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders in their order: the indented lines of src/README.md that
// name a folder, lowest first.
std::vector<std::string> LayerOrder() {
  std::vector<std::string> order;
  std::istringstream text(ReadText(kSource / "README.md"));
  std::string s;
  while (std::getline(text, s)) {
    // "    core      the bounded reader ...": four spaces, the name, two spaces.
    if (s.compare(0, 4, "    ") != 0) continue;
    const size_t end = s.find_first_not_of("abcdefghijklmnopqrstuvwxyz", 4);
    if (end == 4 || end == std::string::npos || s.compare(end, 2, "  ") != 0) continue;
    order.push_back(s.substr(4, end - 4));
  }
  return order;
}

struct Include {
  std::string from;  // the file, from src/
  std::string to;    // the header as written, e.g. "core/bytes.h"
};

// Every #include "..." of the sources under src/.
std::vector<Include> Includes() {
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string from = fs::relative(entry.path(), kSource).generic_string();
    std::istringstream text(ReadText(entry.path()));
    std::string s;
    while (std::getline(text, s)) {
      // #include "dir/name.h", as the house format writes it.
      const std::string directive = "#include \"";
      if (s.compare(0, directive.size(), directive) != 0) continue;
      const size_t end = s.find('"', directive.size());
      if (end != std::string::npos) out.push_back({from, s.substr(directive.size(), end - directive.size())});
    }
  }
  return out;
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// "core/scanner" for core/scanner.h and core/scanner.cpp.
std::string Module(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }

TEST(SourceTree, EveryFolderHasItsLayer) {
  const std::vector<std::string> order = LayerOrder();
  ASSERT_FALSE(order.empty()) << "src/README.md lists no folders";
  const std::set<std::string> listed(order.begin(), order.end());
  for (const auto& entry : fs::directory_iterator(kSource)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(listed.count(name) != 0) << "src/" << name << " is not in the layer order of src/README.md";
  }
  for (const std::string& name : order) {
    EXPECT_TRUE(fs::is_directory(kSource / name)) << "src/README.md lists " << name << ", which src/ lacks";
  }
}

TEST(SourceTree, NoFolderIncludesOneBelowIt) {
  const std::vector<std::string> order = LayerOrder();
  std::map<std::string, size_t> rank;
  for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  for (const Include& include : Includes()) {
    const auto to = rank.find(TopFolder(include.to));
    if (to == rank.end() || include.to.find('/') == std::string::npos) continue;  // not a folder of src/
    const auto from = rank.find(TopFolder(include.from));
    ASSERT_NE(from, rank.end()) << include.from;
    EXPECT_LE(to->second, from->second)
        << "src/" << include.from << " includes " << include.to << ", but " << to->first
        << " is a higher layer than " << from->first << " (src/README.md)";
  }
}

TEST(SourceTree, NoIncludeCycles) {
  // Modules and the modules whose headers they include.
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& include : Includes()) {
    if (!fs::is_regular_file(kSource / include.to)) continue;
    const std::string from = Module(include.from);
    const std::string to = Module(include.to);
    if (from != to) edges[from].insert(to);
  }
  // A depth-first search; a module met again while it is on the path
  // closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    for (const std::string& next : edges[m]) {
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          cycle += *it + " -> ";
        ADD_FAILURE() << "include cycle: " << cycle << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& [module, _] : edges) {
    if (state[module] == 0) visit(module);
  }
}

}  // namespace
}  // namespace molva
