#include "CMap.h"

namespace zun {

namespace {

bool isRed(const CMapNode* node) {
  return node && node->colour == CMapNode::kRed;
}

}  // namespace

void CMapBase::replaceChild(CMapBase& map, CMapNode* node, CMapNode* replacement) {
  CMapNode* parent = node->parent;
  if (!parent)
    map.m_root = replacement;
  else if (parent->left == node)
    parent->left = replacement;
  else
    parent->right = replacement;
}

void CMapBase::rotateLeft(CMapBase& map, CMapNode* node) {
  CMapNode* rising = node->right;
  node->right = rising->left;
  if (rising->left) rising->left->parent = node;
  replaceChild(map, node, rising);
  rising->parent = node->parent;
  rising->left = node;
  node->parent = rising;
}

void CMapBase::rotateRight(CMapBase& map, CMapNode* node) {
  CMapNode* rising = node->left;
  node->left = rising->right;
  if (rising->right) rising->right->parent = node;
  replaceChild(map, node, rising);
  rising->parent = node->parent;
  rising->right = node;
  node->parent = rising;
}

void CMapBase::balanceAfterInsert(CMapBase& map, CMapNode* node, CMapNode* parent) {
  while (parent && parent->colour == CMapNode::kRed) {
    // A red parent is never the root, so the grandparent exists.
    CMapNode* grandparent = parent->parent;
    CMapNode* uncle = grandparent->left == parent ? grandparent->right : grandparent->left;
    if (isRed(uncle)) {
      parent->colour = CMapNode::kBlack;
      uncle->colour = CMapNode::kBlack;
      if (grandparent->parent) grandparent->colour = CMapNode::kRed;
      node = grandparent;
      parent = node->parent;
      continue;
    }
    bool parentIsLeft = grandparent->left == parent;
    if (parentIsLeft && parent->right == node) {
      rotateLeft(map, parent);
      node = parent;
    } else if (!parentIsLeft && parent->left == node) {
      rotateRight(map, parent);
      node = parent;
    }
    parent = node->parent;
    grandparent = parent->parent;
    parent->colour = CMapNode::kBlack;
    grandparent->colour = CMapNode::kRed;
    if (parentIsLeft)
      rotateRight(map, grandparent);
    else
      rotateLeft(map, grandparent);
    return;
  }
}

void CMapBase::unlinkNode(CMapBase& map, CMapNode* node) {
  if (node->left && node->right) {
    // Exchange places (not contents) with the successor, so both keep their addresses.
    CMapNode* s = leftmost(node->right);
    uint32_t colour = node->colour;
    node->colour = s->colour;
    s->colour = colour;

    CMapNode* nodeLeft = node->left;
    CMapNode* nodeRight = node->right;
    CMapNode* sParent = s->parent;
    CMapNode* sRight = s->right;

    replaceChild(map, node, s);
    s->parent = node->parent;
    s->left = nodeLeft;
    nodeLeft->parent = s;
    if (sParent == node) {
      s->right = node;
      node->parent = s;
    } else {
      s->right = nodeRight;
      nodeRight->parent = s;
      sParent->left = node;
      node->parent = sParent;
    }
    node->left = nullptr;
    node->right = sRight;
    if (sRight) sRight->parent = node;
  }

  CMapNode* child = node->right ? node->right : node->left;
  if (node->colour == CMapNode::kBlack) balanceAfterRemove(map, node);
  replaceChild(map, node, child);
  if (child) {
    child->parent = node->parent;
    if (!node->parent) child->colour = CMapNode::kBlack;
  }
  node->parent = node->left = node->right = nullptr;
}

void CMapBase::balanceAfterRemove(CMapBase& map, CMapNode* x) {
  for (;;) {
    CMapNode* p = x->parent;
    if (!p) return;
    bool xIsLeft = p->left == x;
    CMapNode* s = xIsLeft ? p->right : p->left;
    if (!s) return;  // cannot happen in a valid tree: x's side is one black short
    if (s->colour == CMapNode::kRed) {
      p->colour = CMapNode::kRed;
      s->colour = CMapNode::kBlack;
      if (xIsLeft)
        rotateLeft(map, p);
      else
        rotateRight(map, p);
      s = xIsLeft ? p->right : p->left;
    }
    if (!isRed(s->left) && !isRed(s->right)) {
      s->colour = CMapNode::kRed;
      if (p->colour == CMapNode::kBlack) {
        x = p;
        continue;
      }
      p->colour = CMapNode::kBlack;
      return;
    }
    CMapNode* far = xIsLeft ? s->right : s->left;
    if (!isRed(far)) {
      CMapNode* near = xIsLeft ? s->left : s->right;
      s->colour = CMapNode::kRed;
      near->colour = CMapNode::kBlack;
      if (xIsLeft)
        rotateRight(map, s);
      else
        rotateLeft(map, s);
      s = xIsLeft ? p->right : p->left;
      far = xIsLeft ? s->right : s->left;
    }
    s->colour = p->colour;
    p->colour = CMapNode::kBlack;
    far->colour = CMapNode::kBlack;
    if (xIsLeft)
      rotateLeft(map, p);
    else
      rotateRight(map, p);
    return;
  }
}

CMapNode* CMapBase::leftmost(CMapNode* node) {
  if (!node) return nullptr;
  while (node->left) node = node->left;
  return node;
}

CMapNode* CMapBase::successor(CMapNode* node) {
  if (node->right) return leftmost(node->right);
  while (node->parent && node->parent->right == node) node = node->parent;
  return node->parent;
}

}  // namespace zun
