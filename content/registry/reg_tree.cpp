// The registry tree: keys, values and the loops that walk them.

#include "content/registry/reg_tree.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/array.h"
#include "foundation/wstr.h"

namespace {

// Unit length of the first component of text[start..end): up to the next
// backslash or the end.
int ComponentEnd(const char16_t* text, int start, int end) {
  int i = start;
  while (i < end && text[i] != u'\\') ++i;
  return i;
}

bool SameName(const CString& name, const char16_t* text, int length) {
  return name.GetLength() == length && JyxStrNICmp(name.GetString(), text, length) == 0;
}

}  // namespace

bool CRegTree::CValue::SetData(uint32_t size, const uint8_t* data) {
  if (size > 0 && !data) return false;
  if (!m_data.SetSize(size)) return false;
  if (size > 0) std::memmove(m_data.data, data, size);
  return true;
}

CRegTree::CNode::~CNode() { Clear(); }

CRegTree::CNode* CRegTree::CNode::FindChild(const char16_t* name, int length) const {
  for (CNode* child = m_pFirstChild; child; child = child->m_pNextSibling)
    if (SameName(child->m_name, name, length)) return child;
  return nullptr;
}

CRegTree::CNode* CRegTree::CNode::AddPath(const CString& path, const CString& className) {
  const char16_t* text = path.GetString();
  const int end = path.GetLength();
  CNode* node = this;
  int start = 0;
  for (;;) {
    const int stop = ComponentEnd(text, start, end);
    CNode* child = node->FindChild(text + start, stop - start);
    if (!child) {
      const CString name(text + start, stop - start);
      if (stop > start && name.IsEmpty()) return nullptr;
      child = new (std::nothrow) CNode(name, node);
      if (!child) return nullptr;
      if (node->m_pLastChild)
        node->m_pLastChild->m_pNextSibling = child;
      else
        node->m_pFirstChild = child;
      node->m_pLastChild = child;
    }
    node = child;
    // A trailing backslash leaves an empty rest: the path ends here too.
    if (stop + 1 >= end) break;
    start = stop + 1;
  }
  node->m_className = className;
  return node;
}

const CRegTree::CNode* CRegTree::CNode::FindPath(const CString& path) const {
  const char16_t* text = path.GetString();
  const int end = path.GetLength();
  const CNode* node = this;
  int start = 0;
  while (node && start < end) {
    const int stop = ComponentEnd(text, start, end);
    node = node->FindChild(text + start, stop - start);
    start = stop + 1;
  }
  return node;
}

CRegTree::CNode* CRegTree::CNode::FindPath(const CString& path) {
  return const_cast<CNode*>(static_cast<const CNode*>(this)->FindPath(path));
}

CRegTree::CValue* CRegTree::CNode::FindValue(const CString& name) const {
  for (CValue* value = m_pFirstValue; value; value = value->m_pNext)
    if (value->m_name.CompareNoCase(name) == 0) return value;
  return nullptr;
}

CRegTree::CValue* CRegTree::CNode::SetValue(const CString& name, uint32_t type, const uint8_t* data, uint32_t size) {
  CValue* value = FindValue(name);
  if (value) {
    if (!value->SetData(size, data)) return nullptr;
    value->m_type = type;
    return value;
  }
  value = new (std::nothrow) CValue(name, type);
  if (!value || (!name.IsEmpty() && value->m_name.IsEmpty()) || !value->SetData(size, data)) {
    delete value;
    return nullptr;
  }
  value->m_pNext = m_pFirstValue;
  m_pFirstValue = value;
  return value;
}

bool CRegTree::CNode::GetFullPath(std::u16string& path) const {
  path.clear();
  CJyxArray<const CNode*> chain;
  for (const CNode* node = this; node && node->m_pParent; node = node->m_pParent)
    if (chain.Add(node) < 0) return false;
  // One buffer of the final length: appending name by name would copy the
  // growing path again for every key of a deep tree.
  for (int i = chain.count - 1; i >= 0; --i) {
    const CString& name = chain.data[i]->m_name;
    if (!path.empty() && !name.IsEmpty()) path += u'\\';
    path.append(name.GetString(), size_t(name.GetLength()));
  }
  return true;
}

CString CRegTree::CNode::GetFullPath() const {
  std::u16string path;
  if (!GetFullPath(path)) return CString();
  return CString(path.c_str(), int(path.size()));
}

void CRegTree::CNode::ClearValues() {
  while (m_pFirstValue) {
    CValue* next = m_pFirstValue->m_pNext;
    delete m_pFirstValue;
    m_pFirstValue = next;
  }
}

void CRegTree::CNode::Clear() {
  // Down to a leaf, delete it, back to its parent: every node is entered
  // and left once, with no stack of our own and no recursion.
  CNode* node = this;
  for (;;) {
    if (node->m_pFirstChild) {
      node = node->m_pFirstChild;
      continue;
    }
    if (node == this) break;
    CNode* parent = node->m_pParent;
    parent->m_pFirstChild = node->m_pNextSibling;
    if (!parent->m_pFirstChild) parent->m_pLastChild = nullptr;
    delete node;
    node = parent;
  }
  ClearValues();
}
