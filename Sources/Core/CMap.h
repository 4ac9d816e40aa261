#pragma once

// The framework's ordered map: a red-black tree with unique keys, no sentinel node, a
// header {root, count} and one pool block per node {left, right, parent, colour, key,
// value}. Nodes never move while they are in the map, so a node pointer stays valid
// until that node is removed, whatever else is inserted or removed.
//
// Keys are framework strings (ordered by CString::compare; a plain NUL-terminated 8-bit
// string may be used to search and is stored as a narrow CString), integers, doubles
// or pointers (ordered by address).

#include <cstdint>
#include <functional>
#include <type_traits>

#include "CString.h"
#include "CZunMemAllocator.h"

namespace zun {

// Links and colour of a node; the typed node of CMap<K, V> adds key and value.
struct CMapNode {
  static constexpr uint32_t kBlack = 0;
  static constexpr uint32_t kRed = 1;

  CMapNode* left;
  CMapNode* right;
  CMapNode* parent;
  uint32_t colour;
};

// The header and the tree algorithms that do not depend on key and value types.
class CMapBase {
public:
  CMapBase() = default;
  CMapBase(const CMapBase&) = delete;
  CMapBase& operator=(const CMapBase&) = delete;

  int32_t count() const { return m_count; }
  bool isEmpty() const { return m_count == 0; }

  // Rebalances after the red node was linked below parent.
  static void balanceAfterInsert(CMapBase& map, CMapNode* node, CMapNode* parent);
  // Takes node out of the tree and rebalances. The node is not freed and the count is
  // not changed; every other node keeps its address.
  static void unlinkNode(CMapBase& map, CMapNode* node);
  // Restores the black height when the position of x is one black short.
  static void balanceAfterRemove(CMapBase& map, CMapNode* x);

  // In-order walk: the leftmost node of a subtree, and the successor of a node.
  static CMapNode* leftmost(CMapNode* node);
  static CMapNode* successor(CMapNode* node);

protected:
  static void rotateLeft(CMapBase& map, CMapNode* node);
  static void rotateRight(CMapBase& map, CMapNode* node);
  // Puts replacement where node hangs below its parent (or at the root).
  static void replaceChild(CMapBase& map, CMapNode* node, CMapNode* replacement);

  CMapNode* m_root = nullptr;
  int32_t m_count = 0;
};

// Key order: a negative result means a is smaller.
template <typename K>
struct CMapKeyOrder {
  static int compare(const K& a, const K& b) {
    if constexpr (std::is_pointer_v<K>) {
      std::less<K> less;
      return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
    } else {
      return a < b ? -1 : (b < a ? 1 : 0);
    }
  }
};

template <>
struct CMapKeyOrder<CString> {
  static int compare(const CString& a, const CString& b) { return CString::compare(a, b); }
  // The same order against a NUL-terminated 8-bit string (each byte a code point).
  static int compare(const CString& a, const char* b) {
    // The key runs over its length (an embedded 0 is a code point), b up to its 0.
    const auto* bytes = reinterpret_cast<const uint8_t*>(b);
    for (int32_t i = 0;; ++i) {
      const uint32_t cb = bytes[i];
      if (i == a.length()) return cb == 0 ? 0 : -1;
      if (cb == 0) return 1;
      const uint32_t ca = a.at(i);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
  }
};

template <typename K, typename V>
class CMap : public CMapBase {
public:
  struct CNode : CMapNode {
    template <typename Q>
    explicit CNode(const Q& k) : key(k), value() {}
    CNode(const CNode& other) : CMapNode(other), key(other.key), value(other.value) {}

    CNode* leftNode() const { return static_cast<CNode*>(left); }
    CNode* rightNode() const { return static_cast<CNode*>(right); }
    CNode* parentNode() const { return static_cast<CNode*>(parent); }
    bool isRed() const { return colour == kRed; }

    K key;
    V value;
  };

  CMap() = default;
  // A copy with the same shape: each node copied with its colour and position.
  CMap(const CMap& other) { copyFrom(other); }
  CMap& operator=(const CMap& other) {
    if (this != &other) {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  ~CMap() {
    if (m_root) destroyTree(root());
  }

  CNode* root() const { return static_cast<CNode*>(m_root); }

  // The node with that key, or null.
  template <typename Q>
  CNode* find(const Q& key) const {
    CNode* node = root();
    while (node) {
      int order = CMapKeyOrder<K>::compare(node->key, key);
      if (order == 0) return node;
      node = order < 0 ? node->rightNode() : node->leftNode();
    }
    return nullptr;
  }

  // The node with that key; when there is none, a new node with a copy of the key and
  // a value-initialised value. An existing node's value is left as it is. inserted
  // (when given) tells whether the node is new.
  template <typename Q>
  CNode* findOrInsert(const Q& key, bool* inserted = nullptr) {
    if (inserted) *inserted = false;
    CNode* parent = root();
    int order = 0;
    while (parent) {
      order = CMapKeyOrder<K>::compare(parent->key, key);
      if (order == 0) return parent;
      CNode* next = order < 0 ? parent->rightNode() : parent->leftNode();
      if (!next) break;
      parent = next;
    }
    CNode* node = poolNew<CNode>(key);
    node->left = node->right = nullptr;
    node->parent = parent;
    ++m_count;
    if (inserted) *inserted = true;
    if (!parent) {
      node->colour = CMapNode::kBlack;
      m_root = node;
      return node;
    }
    node->colour = CMapNode::kRed;
    if (order < 0)
      parent->right = node;
    else
      parent->left = node;
    balanceAfterInsert(*this, node, parent);
    return node;
  }

  // Removes the node with that key; false when there is none.
  template <typename Q>
  bool remove(const Q& key) {
    CNode* node = find(key);
    if (!node) return false;
    removeNode(node);
    return true;
  }
  // Removes a node of this map and destroys its key and value.
  void removeNode(CNode* node) {
    unlinkNode(*this, node);
    poolDelete(node);
    --m_count;
  }

  // Destroys every node.
  void clear() {
    if (m_root) destroyTree(root());
    m_root = nullptr;
    m_count = 0;
  }

  // In-order walk in ascending key order: first(), then next(node) until null.
  CNode* first() const { return static_cast<CNode*>(leftmost(m_root)); }
  static CNode* next(CNode* node) { return static_cast<CNode*>(successor(node)); }

  class Iterator {
  public:
    explicit Iterator(CNode* node) : m_node(node) {}
    CNode& operator*() const { return *m_node; }
    CNode* operator->() const { return m_node; }
    Iterator& operator++() {
      m_node = next(m_node);
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_node == other.m_node; }
    bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

  private:
    CNode* m_node;
  };
  Iterator begin() const { return Iterator(first()); }
  Iterator end() const { return Iterator(nullptr); }

  // Destroys and frees a subtree: left subtree, right subtree, then the node's value,
  // key and block. Nothing is reset.
  static void destroyTree(CNode* node) {
    if (!node) return;
    destroyTree(node->leftNode());
    destroyTree(node->rightNode());
    poolDelete(node);
  }
  // Copies a subtree node by node, keeping colours and positions; returns the copy of
  // node, hung below parent.
  static CNode* copyTree(const CNode* node, CNode* parent) {
    if (!node) return nullptr;
    CNode* copy = poolNew<CNode>(*node);
    copy->parent = parent;
    copy->left = copyTree(node->leftNode(), copy);
    copy->right = copyTree(node->rightNode(), copy);
    return copy;
  }

private:
  void copyFrom(const CMap& other) {
    m_root = copyTree(other.root(), nullptr);
    m_count = other.m_count;
  }
};

// String-to-string table.
using CStringMap = CMap<CString, CString>;

}  // namespace zun
