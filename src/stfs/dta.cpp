/*
 * Turns DTA text into a flat tree in a single loop, with explicit stacks in place of recursion,
 * and answers keyed lookups on that tree. parse copies the text into the tree, records atoms as
 * spans of that copy and collects finished nodes on a pending stack. When a list closes, its run
 * of pending indices moves into the shared elements vector. field and text_value read the result
 * through Tree's items and atom views and match keys ignoring ASCII case.
 */
#include "stfs/dta.hpp"

#include "core/ascii_case.hpp"

namespace brevanta::dta {
namespace {

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Any of these characters ends a bare atom, so "a(b" gives atom "a" followed by a list.
bool ends_bare_atom(char c) {
  switch (c) {
    case '"':
    case '\'':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case ';':
      return true;
    default:
      return is_space(c);
  }
}

}  // namespace

Tree parse(std::string text) {
  Tree tree;
  tree.text = std::move(text);
  const std::string_view t = tree.text;
  // Finished nodes not yet handed to their list; each open list remembers
  // where its own elements start in here.
  std::vector<std::size_t> pending;
  struct Open {
    std::size_t node;
    std::size_t first_pending;
  };
  std::vector<Open> open;
  // The new node's index waits in pending until its enclosing list closes, or until the end if it
  // is top-level.
  const auto add_atom = [&](std::size_t begin, std::size_t size) {
    pending.push_back(tree.nodes.size());
    tree.nodes.push_back(Node{.is_list = false, .begin = begin, .size = size});
  };
  // Inner lists close first, so each list's elements are copied out as one contiguous run. In "(a
  // (b c))" the inner list gets begin 0 and size 2, leaving pending as [a, inner]; the outer list
  // then gets begin 2 and size 2.
  const auto close_innermost = [&] {
    const Open list = open.back();
    open.pop_back();
    Node& node = tree.nodes[list.node];
    node.begin = tree.elements.size();
    node.size = pending.size() - list.first_pending;
    tree.elements.insert(tree.elements.end(), pending.begin() + static_cast<std::ptrdiff_t>(list.first_pending),
                         pending.end());
    pending.resize(list.first_pending);
    // The closed list itself becomes one pending element of its parent.
    pending.push_back(list.node);
  };

  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (is_space(c)) {
      ++i;
    } else if (c == ';') {
      const std::size_t eol = t.find('\n', i);
      // A comment runs to the end of its line, or to the end of the text.
      i = eol == std::string_view::npos ? n : eol + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      open.push_back({tree.nodes.size(), pending.size()});
      tree.nodes.push_back(Node{.is_list = true, .begin = 0, .size = 0});
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      // Any closer ends the innermost open list, whatever kind of bracket opened it.
      if (!open.empty()) close_innermost();  // a closer at top level is dropped
      ++i;
    } else if (c == '"' || c == '\'') {
      // A quoted atom ends at the next identical quote and has no escapes, so a double quote
      // inside single quotes is plain text. An unclosed quote takes the rest of the text.
      const std::size_t close = t.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? n : close;
      add_atom(i + 1, end - i - 1);
      i = close == std::string_view::npos ? n : close + 1;
    } else {
      std::size_t end = i + 1;
      while (end < n && !ends_bare_atom(t[end])) ++end;
      add_atom(i, end - i);
      i = end;
    }
  }
  while (!open.empty()) close_innermost();
  // After every open list has been closed, pending holds only top-level nodes, in text order.
  tree.top = std::move(pending);
  return tree;
}

const Node* field(const Tree& tree, const Node& list, std::string_view key) {
  for (const std::size_t index : tree.items(list)) {
    const Node& element = tree.at(index);
    // Atoms and empty lists are skipped, so the front() call below never sees an empty span.
    if (!element.is_list || element.size == 0) continue;
    const Node& head = tree.at(tree.items(element).front());
    if (!head.is_list && equals_ignoring_ascii_case(tree.atom(head), key)) return &element;
  }
  return nullptr;
}

std::optional<std::string_view> text_value(const Tree& tree, const Node& list, std::string_view key) {
  const Node* f = field(tree, list, key);
  // A field holding only its key, such as "(name)", has no value.
  if (!f || f->size < 2) return std::nullopt;
  const Node& value = tree.at(tree.items(*f)[1]);
  if (value.is_list) return std::nullopt;
  return tree.atom(value);
}

}  // namespace brevanta::dta
