-- The platform pieces as the scripts reach them: the engine's web request and bundles from its bytes,
-- the node-graph package with the AI tree types, the video player's playback, the code patch.
local tree = [[{"format": "gamehost-node-graph", "version": 1, "type": "AITree.AITreeGraph", "nodes": [
  {"type": "AITree.AITreeNode", "name": "Root", "fields": {"className": "Selector"},
   "ports": [{"name": "son", "direction": "output", "connections": [{"node": 1, "port": "parent"}]}]},
  {"type": "AITree.AITreeNode", "name": "Leaf", "fields": {"className": "Patrol", "arg": ["3"]}}]}]]
return {
  -- the web request
  { "Host.WebRequest", "Get", "function" },
  { "Host.WebRequest", "defaultTimeout", 60 },
  { lua = [[local r = Host.WebRequest.Get("ftp://127.0.0.1/none")
            return r.isDone and r.isNetworkError and not r.isHttpError and r.responseCode == 0
              and r.error == "only http and https URLs can be requested" and r.text == "" and r.data == ""
              and r.downloadProgress == 1 and r.downloadedBytes == 0 and r.url == "ftp://127.0.0.1/none"]] },
  { lua = [[local r = Host.WebRequest.Get("http://127.0.0.1:9/none"); r:Abort()
            return r.isDone == false and r.error == "" and r.downloadProgress < 1]] },
  { "Host.DownloadHandlerAssetBundle", "GetContent", "function" },
  { lua = [[return Host.DownloadHandlerAssetBundle.GetContent(Host.WebRequest.Get("ftp://x/y")) == nil]] },
  { "Host.ResourceIOTool", "WebLoadAsync", "function" },

  -- the node-graph package and the AI tree
  { "Host.NodeGraph", "Parse", "function" },
  { "Host.NodePort.IO", "Input", 0 },
  { "Host.NodePort.IO", "Output", 1 },
  { "Host.AITree", "AITreeGraph", "table" },
  { "Host.AITree", "AITreeNode", "table" },
  { lua = "Surface_tree = Host.NodeGraph.Parse(" .. string.format("%q", tree) .. ", 'Tree')"
          .. "; Surface_root = Surface_tree.nodes[0]; return Surface_root ~= nil" },
  { "Surface_tree", "nodes", "userdata" },
  { "Surface_tree", "nodeCount", 2 },
  { "Surface_root", "className", { value = "Selector" } },
  { "Surface_root", "arg", "userdata" },
  { "Surface_root", "son", "userdata" },
  { "Surface_root", "parent", "nil" },
  { "Surface_root", "Init", "function" },
  { "Surface_root", "GetValue", "function" },
  { "Surface_root", "graph", "userdata" },
  { "Surface_root", "position", "userdata" },
  { "Surface_root", "Ports", "userdata" },
  { "Surface_root", "Inputs", "userdata" },
  { "Surface_root", "Outputs", "userdata" },
  { "Surface_root", "GetPort", "function" },
  { "Surface_root", "GetInputPort", "function" },
  { "Surface_root", "GetOutputPort", "function" },
  { "Surface_root", "HasPort", "function" },
  { "Surface_root", "GetInputValue", "function" },
  { lua = [[local root, leaf = Surface_tree.nodes[0], Surface_tree.nodes[1]
            local port = root:GetOutputPort("son")
            return port.IsOutput and port.IsConnected and port.ConnectionCount == 1 and port.fieldName == "son"
              and port.direction == Host.NodePort.IO.Output and port.node == root
              and port:GetConnection(0).node == leaf and port.Connection.fieldName == "parent"
              and port:GetConnections().Count == 1 and root.son[0] == leaf and leaf.parent == root
              and leaf.arg[0] == "3" and leaf.arg.Count == 1 and root:GetValue(port) == root
              and leaf:GetInputValue("parent") == root and leaf:GetInputPort("parent"):GetInputValue() == root
              and root:HasPort("parent") and not root:HasPort("other") and root.graph == Surface_tree]] },
  { lua = [[local ok, e = pcall(Host.NodeGraph.Parse, [=[{"format": "gamehost-node-graph", "version": 1, "nodes": [
              {"type": "AITree.AITreeNode", "ports": [{"name": "son", "direction": "output",
               "connections": [{"node": 0, "port": "parent"}]}]}]}]=], "Loop")
            return not ok and tostring(e):find("cycle") ~= nil]] },
  { lua = "Host.Object.DestroyImmediate(Surface_tree); local gone = Surface_root:IsNull(); Surface_tree, Surface_root = nil, nil; return gone" },

  -- the video player's playback
  { lua = [[local go = Host.GameObject.Create("SurfacePlayback")
            local v = Host.SceneObjectExtends.GetOrAddComponent(go, Host.VideoPlayer)
            return v.time == 0 and v.frame == -1 and v.frameCount == 0 and v.length == 0 and v.width == 0
              and v.height == 0 and v.texture == nil and v.targetTexture == nil and v.clip == nil
              and v.isLooping == false and v.playOnAwake == false]] },
  { "Host", "VideoClip", "table" },

  -- the code patch
  { "Host.LuaCommonFunction", "LoadPatch", "function" },
}
