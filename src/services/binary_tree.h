// A binary search tree ordered by an integer priority (equal priorities go right), recycling its
// nodes first in, first out. Every walk keeps an explicit stack, so a degenerate chain of any length
// costs no call stack.
#pragma once

#include <algorithm>
#include <concepts>
#include <deque>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "services/object_pool.h"

namespace Common {

class IBinaryTreeNode {
public:
    virtual ~IBinaryTreeNode() = default;
    // Read afresh at every comparison, so it must not change while the element is in a tree. An
    // element filed as 3 to the left of a 5 and later raised to 9 would be searched for on the
    // right and missed.
    virtual int priority() const = 0;
};

// Elements are handles (raw or shared pointers) to IBinaryTreeNode implementations; a default handle is none.
template <class T>
concept BinaryTreeElement = std::default_initializable<T> && std::equality_comparable<T> && requires(const T& t) {
    { t->priority() } -> std::convertible_to<int>;
    // Dereferencing a handle gives a reference, so its qualifiers are stripped before the base
    // class test.
    requires std::is_base_of_v<IBinaryTreeNode, std::remove_cvref_t<decltype(*t)>>;
};

}  // namespace Common

namespace services::detail {
// An element's text form: its own ToString, else its stream form, else empty for none.
template <class T>
std::string ElementText(const T& t) {
    // Must come first: the branches below dereference the handle.
    if (t == T{}) return "";
    using E = std::remove_cvref_t<decltype(*t)>;
    // Decided at compile time from the handle's declared pointee type, so a handle to a base class
    // doesn't see a ToString that only the derived class declares.
    if constexpr (requires(const E& e) { { e.ToString() } -> std::convertible_to<std::string>; }) {
        return t->ToString();
    } else if constexpr (requires(std::ostream& os, const E& e) { os << e; }) {
        std::ostringstream os;
        os << *t;
        return os.str();
    } else {
        return "IBinaryTreeNode";
    }
}
}  // namespace services::detail

namespace Common {

// Each node's left subtree holds strictly lower priorities and its right subtree equal or higher
// ones. Find, Add and Delete all rely on this, and it makes the in-order walk list equal
// priorities in the order they were added.
template <BinaryTreeElement T>
class BinaryTree {
public:
    class BNode {
    public:
        // Counts constructions only: a node reused from the pool does not raise it.
        BNode() { ++Count; }
        BNode(const BNode&) = delete;
        BNode& operator=(const BNode&) = delete;

        // Nodes ever constructed for this element type.
        static inline int Count = 0;

        BNode* LeftChild() const { return left_; }
        // Sets this one link only, while SetLeftChild also points the son back at this node.
        // Delete uses this form to cut off a leaf.
        void set_LeftChild(BNode* n) { left_ = n; }
        BNode* RightChild() const { return right_; }
        void set_RightChild(BNode* n) { right_ = n; }
        BNode* Parent() const { return parent_; }
        void set_Parent(BNode* n) { parent_ = n; }
        // The node must hold an element; a cleared one has nothing to dereference.
        int priority() const { return data->priority(); }

        // Leaves the links alone: they are already null, either from construction or from Clear.
        void Init(T d) { data = std::move(d); }
        // Takes the element but not the links, so this node keeps its place in the tree.
        void CopyNode(const BNode& target) { data = target.data; }
        // Resetting the data also gives up a shared pointer's reference, so a pooled node keeps no
        // element alive.
        void Clear() {
            data = T{};
            left_ = right_ = parent_ = nullptr;
        }
        // A son replaced here keeps its old parent link; the caller has to deal with it.
        void SetLeftChild(BNode* son) {
            left_ = son;
            if (son) son->parent_ = this;
        }
        void SetRightChild(BNode* son) {
            right_ = son;
            if (son) son->parent_ = this;
        }
        void SetParent(BNode* p) { parent_ = p; }
        std::string ToString() const {
            std::string s = "Node:" + services::detail::ElementText(data);
            if (parent_) s += "     Parent" + services::detail::ElementText(parent_->data);
            if (left_) s += "     LeftChild" + services::detail::ElementText(left_->data);
            if (right_) s += "     RightChild" + services::detail::ElementText(right_->data);
            return s;
        }

        // Raw pointers are not owned: the tree never deletes the elements behind them.
        T data{};

    private:
        BNode* left_ = nullptr;
        BNode* right_ = nullptr;
        BNode* parent_ = nullptr;
    };

    BinaryTree() = default;
    // The root, the pool and the links are raw pointers into this tree's own nodes, so a copy
    // would point into the original.
    BinaryTree(const BinaryTree&) = delete;
    BinaryTree& operator=(const BinaryTree&) = delete;

    // The memory stays valid as long as the tree, but Delete may put another element into the same
    // node or recycle it.
    BNode* root() const { return root_; }
    const std::queue<BNode*>& pool() const { return pool_; }

    void Add(T data) {
        // A default handle has no priority to compare. An element already present is not refused
        // here; it gets a second node.
        if (data == T{}) {
            engine::Debug::LogError("BinaryTree.Add: no element");
            return;
        }
        BNode* node = GetNode();
        node->Init(std::move(data));
        if (!root_)
            root_ = node;
        else
            Add(root_, node);
    }

    // Among equal lowest priorities this is the one added first, since later ones went to its
    // right. An empty tree gives a default handle.
    T FindMin() const {
        if (!root_) return T{};
        const BNode* n = root_;
        while (n->LeftChild()) n = n->LeftChild();
        return n->data;
    }

    T TryFind(const T& t) const {
        const BNode* n = Find(t);
        return n ? n->data : T{};
    }

    // Removes one occurrence, the first met on the way down from the root. A default handle counts
    // as not found.
    bool Delete(const T& t) {
        BNode* n = Find(t);
        if (!n) {
            engine::Debug::LogError("移除节点失败:" + services::detail::ElementText(t));
            return false;
        }
        Delete(n);
        return true;
    }

    // Children before their parent.
    void RecycleTree() {
        if (!root_) return;
        // The flag tells whether the node's children were already pushed. A root 5 with children 3
        // and 8 enters the pool as 3, 8, 5.
        std::vector<std::pair<BNode*, bool>> stack{{root_, false}};
        while (!stack.empty()) {
            auto [n, expanded] = stack.back();
            stack.pop_back();
            if (expanded) {
                Release(n);
                continue;
            }
            // Goes back below its children, so its links are read before Release clears them.
            stack.push_back({n, true});
            if (n->RightChild()) stack.push_back({n->RightChild(), false});
            if (n->LeftChild()) stack.push_back({n->LeftChild(), false});
        }
        root_ = nullptr;
    }

    // In order; none for an empty tree. The list comes from ListPool<T>; the caller gives it back.
    std::shared_ptr<std::vector<T>> MiddleTraversal() const {
        if (!root_) return nullptr;
        auto list = services::ListPool<T>::Get();
        // Handles without a std::hash fall back to a linear search of the list for each node,
        // which is quadratic over the whole walk.
        constexpr bool kHashable = requires(const T& t) { std::hash<T>{}(t); };
        std::conditional_t<kHashable, std::unordered_set<T>, std::vector<T>> seen;
        std::vector<const BNode*> stack;
        const BNode* n = root_;
        while (n || !stack.empty()) {
            // The stack holds the nodes whose left side is being walked and which are themselves
            // still to be listed.
            for (; n; n = n->LeftChild()) stack.push_back(n);
            n = stack.back();
            stack.pop_back();
            bool repeated;
            if constexpr (kHashable)
                repeated = !seen.insert(n->data).second;
            else
                repeated = std::find(list->begin(), list->end(), n->data) != list->end();
            // The same element added twice is listed once; each further occurrence logs the whole
            // tree.
            if (repeated) {
                engine::Debug::LogError("二叉树中有重复的点");
                engine::Debug::LogError(ToString());
            } else {
                list->push_back(n->data);
            }
            // May be null; the next round then resumes at the nearest ancestor on the stack.
            n = n->RightChild();
        }
        return list;
    }

    // Root first, then its left subtree, then its right subtree.
    std::string ToString() const {
        std::string s;
        std::vector<const BNode*> stack;
        if (root_) stack.push_back(root_);
        while (!stack.empty()) {
            const BNode* n = stack.back();
            stack.pop_back();
            s += services::detail::ElementText(n->data) + "\n";
            if (n->Parent()) s += "Parent" + services::detail::ElementText(n->Parent()->data) + "\n";
            if (n->LeftChild()) s += "LeftChild" + services::detail::ElementText(n->LeftChild()->data) + "\n";
            if (n->RightChild()) s += "RightChild" + services::detail::ElementText(n->RightChild()->data) + "\n";
            // Pushed before the left child so that the left one is popped first.
            if (n->RightChild()) stack.push_back(n->RightChild());
            if (n->LeftChild()) stack.push_back(n->LeftChild());
        }
        return s;
    }

private:
    // Pooled nodes were cleared by Release, so both paths return a node without data or links.
    BNode* GetNode() {
        if (!pool_.empty()) {
            BNode* n = pool_.front();
            pool_.pop();
            return n;
        }
        return &nodes_.emplace_back();
    }

    // The caller must have unlinked the node or be dropping the whole tree, because the next Add
    // may reuse it.
    void Release(BNode* n) {
        n->Clear();
        pool_.push(n);
    }

    BNode* Find(const T& t) const {
        if (t == T{}) return nullptr;
        return Find(t, root_);
    }
    BNode* Find(const T& t, BNode* node) const {
        // On equal priority but a different element the search goes right, matching where Add puts
        // ties.
        const int p = t->priority();
        while (node && !(node->data == t)) node = p < node->priority() ? node->LeftChild() : node->RightChild();
        return node;
    }

    // Adding 5, 3 and another 5 puts the 3 to the left of the root and the second 5 to its right.
    void Add(BNode* parent, BNode* item) {
        const int p = item->priority();
        for (;;) {
            if (p < parent->priority()) {
                if (!parent->LeftChild()) return parent->SetLeftChild(item);
                parent = parent->LeftChild();
            } else {
                if (!parent->RightChild()) return parent->SetRightChild(item);
                parent = parent->RightChild();
            }
        }
    }

    void Delete(BNode* node) {
        if (node->LeftChild() && node->RightChild()) {
            // The in-order successor has no left child, so removing it ends below.
            BNode* successor = node->RightChild();
            while (successor->LeftChild()) successor = successor->LeftChild();
            // With root 5, children 3 and 8, and 7 under 8, deleting 5 writes 7 into the root
            // node; the node that held 7 is then unlinked and recycled.
            node->CopyNode(*successor);
            node = successor;
        }
        // At most one child is left at this point, so it can take the node's place directly.
        BNode* child = node->LeftChild() ? node->LeftChild() : node->RightChild();
        BNode* parent = node->Parent();
        if (child) {
            // Tested before the parent links because the root has no parent to dereference.
            if (node == root_) {
                root_ = child;
                // Otherwise the new root would keep pointing at a recycled node.
                child->SetParent(nullptr);
            } else if (parent->LeftChild() == node) {
                parent->SetLeftChild(child);
            } else if (parent->RightChild() == node) {
                parent->SetRightChild(child);
            } else {
                // Still linked from its child: recycling it would leave that link dangling.
                engine::Debug::LogError("异常父亲的两个字节点都不是自己");
                return;
            }
        } else if (node == root_) {
            // Reached only by a root without children, so the tree is now empty.
            root_ = nullptr;
            engine::Debug::LogWarning("移除了root");
        } else if (parent->LeftChild() == node) {
            parent->set_LeftChild(nullptr);
        } else if (parent->RightChild() == node) {
            parent->set_RightChild(nullptr);
        }
        Release(node);
    }

    std::queue<BNode*> pool_;
    BNode* root_ = nullptr;
    // Nodes are never erased, so memory follows the largest number of elements held at once.
    std::deque<BNode> nodes_;  // owns every node; addresses stay put as it grows
};

}  // namespace Common
