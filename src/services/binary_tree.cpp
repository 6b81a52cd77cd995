/*
 * Registers the node interface as a script type without constructor, exposing its priority.
 */
#include "services/binary_tree.h"

#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(Common::IBinaryTreeNode, "Common.IBinaryTreeNode") {
    type.NoConstructor().Property("priority", &Common::IBinaryTreeNode::priority);
}
