#pragma once
// DTA, the parenthesised list syntax of Rock Band's songs.dta. Atoms are plain
// text (quoted strings, symbols and numbers alike). Parsing never fails and
// never recurses, and the tree is flat: atoms are spans of the text, a list's
// elements are a run of indices in one shared vector. So a deeply nested text
// cannot exhaust the stack, and memory stays a small multiple of the text.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta::dta {

struct Node {
  bool is_list = false;
  std::size_t begin = 0;  // atom: offset of its text; list: first of its elements in Tree::elements
  std::size_t size = 0;   // atom: length of its text; list: number of elements
};

struct Tree {
  std::string text;
  std::vector<Node> nodes;
  std::vector<std::size_t> elements;  // the lists' elements, as indices into nodes
  std::vector<std::size_t> top;       // top-level nodes, in order

  const Node& at(std::size_t index) const { return nodes[index]; }
  // Empty for a list.
  std::string_view atom(const Node& node) const {
    return node.is_list ? std::string_view() : std::string_view(text).substr(node.begin, node.size);
  }
  // Empty for an atom.
  std::span<const std::size_t> items(const Node& node) const {
    return node.is_list ? std::span(elements).subspan(node.begin, node.size) : std::span<const std::size_t>();
  }
};

Tree parse(std::string text);

// The first element of `list` that is a list headed by an atom equal to `key`
// (ignoring ASCII case), or null.
const Node* field(const Tree& tree, const Node& list, std::string_view key);

// The field's second element when the field exists and that element is an atom.
std::optional<std::string_view> text_value(const Tree& tree, const Node& list, std::string_view key);

}  // namespace brevanta::dta
