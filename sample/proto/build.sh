#!/usr/bin/env bash
# Rebuilds the sample's protobuf descriptor set, which the game loads from its "ProtoBuf" bundle.
set -euo pipefail
cd "$(dirname "$0")"
protoc --descriptor_set_out=../content/ProtoBuf/sample.pb.bytes --include_imports sample.proto
