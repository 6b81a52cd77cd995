-- The fixed-point number and its vectors as the battle scripts reach them.
local rows = {
  { "Host.Fix64", "FRACTIONAL_PLACES", 16 },
  { "Host.Fix64", "ONE", 65536 },
  { "Host.Fix64", "OneD", 65536.0 },
  { "Host.Fix64", "Precision", 0.0000152587890625 },
  { "Host.LUTSinCos", "BITS", 12 },
  { "Host.LUTSinCos", "COUNT", 4096 },
  { "Host.LUTSinCos", "FACTOR", 10000 },
  { "Host.LUTSinCos", "getIndex", "function" },
  { "Host.FixVector3", "zero", "userdata" },
  { "Host.FixVector2", "zero", "userdata" },
  { lua = "return Host.Fix64.One.RawValue == 65536 and Host.Fix64.One.m_rawValue == 65536" },
  { lua = "return Host.Fix64.PI:ToString() == '3.1415863'" },
  { lua = "return Host.LUTSinCos.sin_table[1024] == 10000 and Host.LUTSinCos.cos_table[2048] == -10000" },
  { lua = "local F = Host.Fix64; return F.op_Multiply(F.One, F.One):Equals(F.One)" },
  { lua = "local F = Host.Fix64; return F.op_Division(F.One, 3).RawValue == 21845" },
  { lua = "local F = Host.Fix64; return F.op_Addition(F.FromRaw(98304), 1.0):ToString() == '2.5000000'" },
  { lua = "local F = Host.Fix64; return F.Sin(F.FromRaw(90 * 65536)).RawValue == 65536" },
  { lua = "local F = Host.Fix64; local ok, e = pcall(F.Sqrt, F.FromRaw(-1)); return not ok and tostring(e):find('sqrt error') ~= nil" },
  { lua = "local F = Host.Fix64; return F.Atan2(F.FromRaw(65536), F.Zero).RawValue == 102943" },
  { lua = "local F = Host.Fix64; return F.FromRawString('-7'):ToRawString() == '-7' and F.ToRawInt(F.FromRaw(5)) == 5" },
  { lua = "local v = Host.FixVector3(3.0, 4.0, 0.0); return v.magnitude.RawValue == 5 * 65536 and v.normalized.x.RawValue == 39321" },
  { lua = "local V = Host.FixVector3; return V.Cross(V.right, V.up):Equals(V.forward) and V.CheckDotThreshold(V.forward, V.forward)" },
  { lua = "local v = Host.FixVector2(Host.Fix64.One, Host.Fix64.FromRaw(-32768)); return v:ToString() == 'x:1.0000000 y:-0.5000000'" },
  { lua = "local v = Host.FixVector2(1, 2); v:set_Item(5, Host.Fix64.Zero); return v.y.RawValue == 0 and v:get_Item(0).RawValue == 65536" },
  -- Operators work on the values themselves, a number on either side included.
  { lua = "local F = Host.Fix64; local h = F.Half; return (h + h) == F.One and (F.One - h) == h and (h * 2) == F.One and (3 * h).RawValue == 98304" },
  { lua = "local F = Host.Fix64; return (F.One / 3).RawValue == 21845 and (F.PI % F.One).RawValue == 205887 - 3 * 65536 and (-F.One).RawValue == -65536" },
  { lua = "local F = Host.Fix64; return F.Half < F.One and F.One <= F.One and F.Half < 1 and not (F.One < 0.5) and F.Zero ~= F.One" },
  { lua = "local V = Host.FixVector3; return (V.right + V.up - V.up) == V.right and (-V.left) == V.right and (V.one * Host.Fix64.Half).x == Host.Fix64.Half" },
}
for _, name in ipairs({ "One", "Half", "MaxValue", "Zero", "PI", "HalfCircle", "Circle", "Rad2Deg", "Deg2Rad", "DotThreshold" }) do
  rows[#rows + 1] = { "Host.Fix64", name, "userdata" }
end
for _, name in ipairs({ "FromRaw", "FromRawInt", "FromRawString", "ToRawInt", "ConvertD", "ConvertFix", "Parse",
    "CheckDefault", "FloorToInt", "CeilToInt", "Sign", "Abs", "Floor", "Ceiling", "Max", "Min", "Clamp", "Pow", "Sqrt",
    "Sin", "Cos", "Tan", "Asin", "Atan", "Atan2", "op_Addition", "op_Subtraction", "op_Multiply", "op_Division",
    "op_Modulus", "op_UnaryNegation", "op_Increment", "op_Decrement", "op_RightShift", "op_LeftShift", "op_Equality",
    "op_Inequality", "op_LessThan", "op_GreaterThan", "op_LessThanOrEqual", "op_GreaterThanOrEqual" }) do
  rows[#rows + 1] = { "Host.Fix64", name, "function" }
end
for _, name in ipairs({ "ToRawString", "ToInt", "ToFloat", "ToDouble", "RoundToInt", "ToString", "ToStringRound",
    "Equals", "GetHashCode", "CompareTo" }) do
  rows[#rows + 1] = { "Host.Fix64.One", name, "function" }
end
for _, name in ipairs({ "one", "up", "right", "forward", "back", "down", "left" }) do
  rows[#rows + 1] = { "Host.FixVector3", name, "userdata" }
end
for _, name in ipairs({ "SqrMagnitude", "Magnitude", "Distance", "Dot", "Cross", "AngleCos", "CheckDotThreshold", "Lerp",
    "Normalize", "op_Addition", "op_Subtraction", "op_UnaryNegation", "op_Multiply", "op_Division", "op_Equality",
    "op_Inequality", "op_Explicit" }) do
  rows[#rows + 1] = { "Host.FixVector3", name, "function" }
end
for _, name in ipairs({ "SqrMagnitude", "Magnitude", "Distance", "op_Addition", "op_Subtraction", "op_Multiply",
    "op_Division", "op_Equality", "op_Inequality", "op_Explicit" }) do
  rows[#rows + 1] = { "Host.FixVector2", name, "function" }
end
for _, name in ipairs({ "x", "y", "z", "sqrMagnitude", "magnitude", "normalized" }) do
  rows[#rows + 1] = { "Host.FixVector3.one", name, "userdata" }
end
for _, name in ipairs({ "Set", "get_Item", "set_Item", "ToVector3", "GetNormalized", "Equals", "GetHashCode", "ToString" }) do
  rows[#rows + 1] = { "Host.FixVector3.one", name, "function" }
end
for _, name in ipairs({ "get_Item", "set_Item", "ToVector2", "Normalize", "GetNormalized", "Equals", "GetHashCode", "ToString" }) do
  rows[#rows + 1] = { "Host.FixVector2.zero", name, "function" }
end
return rows
