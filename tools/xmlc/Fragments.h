// Description fragments: a build-time shorthand, expanded before the document is compiled,
// so the compiled form never sees them.
//
//   <xmlc:fragment name="F"> ELEMENTS </xmlc:fragment>   defines F (anywhere, once)
//   <xmlc:use fragment="F" p="v" ...> CHILDREN </xmlc:use> stands for F's elements
//   <xmlc:slot/>                                          in F: where CHILDREN go
//
// In F's attribute values "${p}" is the use's value of p, "${p=text}" the same with a
// default, and a value that is exactly "${p?}" drops its attribute when the use gives no p.
// In every value of the document, inside fragments or not, "$$" is one "$" (unescaped once,
// after the expansion); any other "$" outside a fragment's references is an error. A
// fragment's parameters are the names its values refer to; a use gives each required one
// and no other. Uses may nest, never back into a fragment being expanded and no deeper than
// kMaxDepth; the expansion makes at most a million elements and 16 MiB of names and values,
// and no element deeper than kMaxDepth.
#pragma once

#include "XmlTree.h"

#include <memory>

namespace xmlc {

// Takes every fragment definition out of the tree and replaces every use by its expansion.
// On failure the tree is left half expanded and failure names the line and the fault.
bool expandFragments(Node& root, Failure& failure);

}  // namespace xmlc
