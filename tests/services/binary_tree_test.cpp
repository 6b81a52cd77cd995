#include <gtest/gtest.h>

#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "services/binary_tree.h"
#include "services/game_log.h"
#include "engine/log.h"
#include "small_stack.h"

using engine::LogCapture;
using engine::LogType;

namespace {

struct Item : Common::IBinaryTreeNode {
    Item(int p, std::string n) : p(p), name(std::move(n)) {}
    int priority() const override { return p; }
    std::string ToString() const { return name; }
    int p;
    std::string name;
};
using ItemRef = std::shared_ptr<Item>;
using Tree = Common::BinaryTree<ItemRef>;

ItemRef Make(int p, std::string name = "") { return std::make_shared<Item>(p, name.empty() ? std::to_string(p) : name); }

std::string Names(const std::shared_ptr<std::vector<ItemRef>>& list) {
    std::string s;
    for (const auto& i : *list) s += (s.empty() ? "" : ",") + i->name;
    return s;
}

std::vector<Tree::BNode*> Drain(std::queue<Tree::BNode*> q) {
    std::vector<Tree::BNode*> out;
    for (; !q.empty(); q.pop()) out.push_back(q.front());
    return out;
}

struct BinaryTreeTest : ::testing::Test {
    void SetUp() override { GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All); }
    void TearDown() override { GameLog::Reset(); }
};

}  // namespace

TEST_F(BinaryTreeTest, EqualPrioritiesGoRightAndTraversalIsInOrder) {
    Tree tree;
    auto first5 = Make(5, "5a"), second5 = Make(5, "5b");
    for (const auto& i : {first5, Make(3), Make(8), second5}) tree.Add(i);
    ASSERT_TRUE(tree.root());
    EXPECT_EQ(tree.root()->data, first5);
    EXPECT_EQ(tree.root()->RightChild()->LeftChild()->data, second5);  // right subtree, left of 8
    auto list = tree.MiddleTraversal();
    EXPECT_EQ(Names(list), "3,5a,5b,8");
    EXPECT_EQ(tree.FindMin()->name, "3");
    EXPECT_EQ(tree.TryFind(second5), second5);
    EXPECT_EQ(tree.TryFind(Make(5)), nullptr);  // equality is the element's own, not the priority
    // The list is the pool's; given back, it is handed out again.
    services::ListPool<ItemRef>::Release(list);
    EXPECT_EQ(services::ListPool<ItemRef>::Get(), list);
}

TEST_F(BinaryTreeTest, EmptyTreeGivesNone) {
    Tree tree;
    EXPECT_EQ(tree.FindMin(), nullptr);
    EXPECT_EQ(tree.MiddleTraversal(), nullptr);
    EXPECT_EQ(tree.TryFind(Make(1)), nullptr);
    EXPECT_EQ(tree.ToString(), "");
    LogCapture log;
    tree.Add(nullptr);
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_FALSE(tree.Delete(ItemRef{}));
    EXPECT_TRUE(log.Contains(LogType::Error, "移除节点失败:"));
}

TEST_F(BinaryTreeTest, DeletingTheOnlyNodeEmptiesTheTreeAndRecyclesTheNode) {
    Tree tree;
    auto only = Make(1);
    tree.Add(only);
    Tree::BNode* node = tree.root();
    LogCapture log;
    EXPECT_TRUE(tree.Delete(only));
    EXPECT_TRUE(log.Contains(LogType::Warning, "移除了root"));
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.FindMin(), nullptr);
    EXPECT_EQ(Drain(tree.pool()), std::vector<Tree::BNode*>{node});
    EXPECT_EQ(node->data, nullptr);
    const int constructed = Tree::BNode::Count;
    tree.Add(Make(2));
    EXPECT_EQ(tree.root(), node);  // reused
    EXPECT_EQ(Tree::BNode::Count, constructed);
}

TEST_F(BinaryTreeTest, DeletingANodeWithTwoChildrenKeepsItWithTheSuccessorsElement) {
    Tree tree;
    for (int p : {5, 3, 8, 7, 9, 6}) tree.Add(Make(p));
    Tree::BNode* eight = tree.root()->RightChild();
    auto target = eight->data;
    EXPECT_TRUE(tree.Delete(target));
    EXPECT_EQ(tree.root()->RightChild(), eight);
    EXPECT_EQ(eight->data->name, "9");
    EXPECT_EQ(eight->RightChild(), nullptr);
    EXPECT_EQ(Drain(tree.pool()).size(), 1u);
    EXPECT_EQ(Names(tree.MiddleTraversal()), "3,5,6,7,9");

    // A successor with a right child: the child takes the successor's place.
    Tree other;
    for (int p : {5, 3, 8, 6, 7}) other.Add(Make(p));
    Tree::BNode* otherEight = other.root()->RightChild();
    EXPECT_TRUE(other.Delete(other.root()->data));
    EXPECT_EQ(other.root()->data->name, "6");
    EXPECT_EQ(otherEight->LeftChild()->data->name, "7");
    EXPECT_EQ(otherEight->LeftChild()->Parent(), otherEight);
    EXPECT_EQ(Names(other.MiddleTraversal()), "3,6,7,8");
}

TEST_F(BinaryTreeTest, DeletingARootWithOneChildPromotesTheChild) {
    Tree tree;
    for (int p : {5, 3, 1}) tree.Add(Make(p));
    EXPECT_TRUE(tree.Delete(tree.root()->data));
    EXPECT_EQ(tree.root()->data->name, "3");
    EXPECT_EQ(tree.root()->Parent(), nullptr);
    EXPECT_EQ(tree.root()->LeftChild()->Parent(), tree.root());
}

TEST_F(BinaryTreeTest, MissingElementAndRepeatedElementAreLogged) {
    Tree tree;
    auto a = Make(2, "a");
    tree.Add(a);
    tree.Add(Make(1, "b"));
    tree.Add(a);
    LogCapture log;
    EXPECT_FALSE(tree.Delete(Make(4, "ghost")));
    EXPECT_TRUE(log.Contains(LogType::Error, "移除节点失败:ghost"));
    EXPECT_EQ(Names(tree.MiddleTraversal()), "b,a");
    EXPECT_TRUE(log.Contains(LogType::Error, "二叉树中有重复的点"));
    EXPECT_TRUE(log.Contains(LogType::Error, tree.ToString()));
}

TEST_F(BinaryTreeTest, TextFormsListEachNodeWithItsLinks) {
    Tree tree;
    for (int p : {5, 3, 8, 4}) tree.Add(Make(p));
    EXPECT_EQ(tree.ToString(),
              "5\nLeftChild3\nRightChild8\n"
              "3\nParent5\nRightChild4\n"
              "4\nParent3\n"
              "8\nParent5\n");
    EXPECT_EQ(tree.root()->LeftChild()->ToString(), "Node:3     Parent5     RightChild4");
}

TEST_F(BinaryTreeTest, RecycleTreePoolsChildrenBeforeTheirParent) {
    Tree tree;
    for (int p : {5, 3, 8}) tree.Add(Make(p));
    Tree::BNode* root = tree.root();
    std::vector<Tree::BNode*> expected{root->LeftChild(), root->RightChild(), root};
    tree.RecycleTree();
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(Drain(tree.pool()), expected);
    tree.Add(Make(1));
    EXPECT_EQ(tree.root(), expected.front());  // first in, first out
}

// A degenerate chain: every walk must keep its own stack.
TEST_F(BinaryTreeTest, DeepChainsWorkOnASmallStack) {
    constexpr int kDepth = 8000;
    RunOnSmallStack([&] {
        Tree tree;
        std::vector<ItemRef> items;
        for (int i = 0; i < kDepth; ++i) items.push_back(Make(i));
        for (const auto& i : items) tree.Add(i);
        auto list = tree.MiddleTraversal();
        ASSERT_EQ(list->size(), static_cast<size_t>(kDepth));
        EXPECT_EQ(list->back(), items.back());
        EXPECT_EQ(tree.FindMin(), items.front());
        EXPECT_EQ(tree.TryFind(items.back()), items.back());
        EXPECT_EQ(tree.ToString().substr(0, 14), "0\nRightChild1\n");
        EXPECT_TRUE(tree.Delete(items[kDepth / 2]));
        tree.RecycleTree();
        EXPECT_EQ(tree.pool().size(), static_cast<size_t>(kDepth));
    }, 128 * 1024);
}
