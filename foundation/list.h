#pragma once
// CJyxList<T, ARG>: a doubly linked list of values (the stream filter chain).
// Nodes come from the standard allocator; the list frees its nodes but never
// destroys what pointer values point to. head->prev and tail->next are null.
// Users may link nodes themselves; AddTail is the usual way.

#include <new>

template <class T, class ARG = const T&>
class CJyxList {
 public:
  struct SNode {
    SNode* prev;
    SNode* next;
    T value;
  };

  CJyxList() = default;
  CJyxList(const CJyxList&) = delete;
  CJyxList& operator=(const CJyxList&) = delete;
  // Frees every node (as RemoveAll); values are not destroyed beyond their
  // own destructors.
  virtual ~CJyxList() { RemoveAll(); }

  // Appends a node holding a copy of value at the tail. Returns the node,
  // or null (list unchanged) when it cannot be allocated.
  SNode* AddTail(ARG value) {
    SNode* node = new (std::nothrow) SNode{tail, nullptr, value};
    if (!node) return nullptr;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++count;
    return node;
  }

  // Removes every node from the head on; count ends at 0, head and tail null.
  void RemoveAll() {
    while (head) {
      SNode* node = head;
      head = node->next;
      if (head)
        head->prev = nullptr;
      else
        tail = nullptr;
      --count;
      delete node;
    }
    tail = nullptr;
    count = 0;
  }

  int GetCount() const { return count; }

  int count = 0;
  SNode* head = nullptr;
  SNode* tail = nullptr;
};
