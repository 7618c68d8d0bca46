#pragma once
// CRegTree: the backed-up registry as a tree of keys with their class names
// and values, below the long root names ("HKEY_LOCAL_MACHINE", ...).
//
// Names of keys and of values compare without regard to case. Children
// keep the order in which they were first made; values are held newest
// first, so a key's values come out in the reverse order of their first
// appearance, and a value name occurs once per key. A node owns its
// children and values.
//
// Paths come from the archive: every walk over them (adding, finding,
// naming, deleting, writing) is a loop, never a recursion, so no depth of
// keys can exhaust the stack. Not thread-safe: built on the document's
// worker thread, read by the user-interface thread while no job runs.

#include <cstdint>
#include <string>

#include "foundation/binary_buffer.h"
#include "foundation/string.h"

class CRegTree {
 public:
  class CValue {
   public:
    CValue(const CString& name, uint32_t type) : m_name(name), m_type(type) {}
    CValue(const CValue&) = delete;
    CValue& operator=(const CValue&) = delete;
    virtual ~CValue() = default;

    // Copies size bytes of data. False (data unchanged) when size is not 0
    // and data is null, or memory runs out.
    bool SetData(uint32_t size, const uint8_t* data);

    CString m_name;              // "" for the default value
    uint32_t m_type;             // registry value type, stored as it came
    CJyxBinaryBuffer m_data;     // the raw value bytes (size = m_data.size)
    CValue* m_pNext = nullptr;
  };

  class CNode {
   public:
    CNode() = default;
    CNode(const CString& name, CNode* parent) : m_name(name), m_pParent(parent) {}
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    // Clear.
    virtual ~CNode();

    // The key of path below this node (backslash-separated, compared
    // without case), made with every missing key on the way (appended as
    // last children). The key the path names gets className. Null when
    // memory runs out (keys made so far stay).
    CNode* AddPath(const CString& path, const CString& className);
    // The key of path below this node; this node for an empty path, null
    // when a component is missing. A trailing backslash finds the same key.
    CNode* FindPath(const CString& path);
    const CNode* FindPath(const CString& path) const;
    // Gives the value of that name the new type and data, or puts a new
    // value in front of the list. Null when memory runs out (an existing
    // value then keeps its old type and data).
    CValue* SetValue(const CString& name, uint32_t type, const uint8_t* data, uint32_t size);
    // The value of that name (without case), or null.
    CValue* FindValue(const CString& name) const;
    // The names from below the root to this key, joined by a backslash
    // where the path so far and the next name are both non-empty; "" for
    // the root; empty when memory runs out.
    CString GetFullPath() const;
    // The same into path; false (path unspecified) when memory runs out.
    bool GetFullPath(std::u16string& path) const;
    // Deletes every child with its subtree and every value.
    void Clear();

    CNode* FindChild(const char16_t* name, int length) const;

    CString m_name;
    CString m_className;
    CNode* m_pParent = nullptr;
    CNode* m_pFirstChild = nullptr;
    CNode* m_pLastChild = nullptr;
    CNode* m_pNextSibling = nullptr;
    CValue* m_pFirstValue = nullptr;

   private:
    void ClearValues();
  };

  CRegTree() = default;
  CRegTree(const CRegTree&) = delete;
  CRegTree& operator=(const CRegTree&) = delete;
  // Clears the root.
  virtual ~CRegTree() = default;

  CNode& GetRoot() { return m_root; }
  const CNode& GetRoot() const { return m_root; }

 private:
  CNode m_root;
};
