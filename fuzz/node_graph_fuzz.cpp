// Node graphs: the input is a graph's JSON text. It is checked without its types, parsed, walked by
// its ports, and destroyed again. Errors are expected, crashes and leaks are not.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/graph/node_graph.h"
#include "engine/type_registry.h"

namespace {

class FuzzStep : public engine::Node {
public:
    std::string label;
    std::vector<std::pair<std::string, engine::NodePort::IO>> DeclaredPorts() const override {
        return {{"in", engine::NodePort::IO::Input}, {"out", engine::NodePort::IO::Output}};
    }
    engine::Object* GetValue(engine::NodePort*) override { return this; }
};

ENGINE_REGISTER_TYPE(FuzzStep, "Fuzz.Step") { type.Base<engine::Node>().Field("label", &FuzzStep::label); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::NodeGraph::CheckText(text);
    try {
        auto graph = engine::NodeGraph::Parse(text, "fuzz");
        std::size_t links = 0;
        for (auto& node : graph->nodes())
            for (auto& port : node->Ports()) {
                for (auto& other : port->GetConnections()) links += other->node() != nullptr;
                if (port->IsInput()) port->GetInputValue();
            }
        engine::Object::DestroyImmediate(graph.get());
        (void)links;
    } catch (const std::runtime_error&) {
    }
    return 0;
}
