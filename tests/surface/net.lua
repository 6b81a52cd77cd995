-- The server connection, its handshakes, the key exchange and the stream cipher as the scripts see them.
return {
  { "Host", "TcpConnect", "table" },
  { "Host.TcpConnect", "BUFF_SIZE", 65536 },
  { "Host.TcpConnect", "HEADLEN", 2 },
  { "Host.TcpConnect", "endshake", false },
  { "Host.TcpConnect.eConnectState", "NoStart", 0 },
  { "Host.TcpConnect.eConnectState", "HandShake", 1 },
  { "Host.TcpConnect.eConnectState", "Connnecting", 2 },
  { "Host.TcpConnect.eConnectState", "Reconnecting", 3 },
  { "Host.TcpConnect.eGosconErrCode", "OK", 200 },
  { "Host.TcpConnect.eGosconErrCode", "Unauthorized", 401 },
  { "Host.TcpConnect.eGosconErrCode", "Index_Expired", 403 },
  { "Host.TcpConnect.eGosconErrCode", "User_Not_Found", 404 },
  { "Host.TcpConnect.eGosconErrCode", "Not_Acceptable", 406 },
  { "Host.TcpConnect.ErrorType", "Send", 0 },
  { "Host.TcpConnect.ErrorType", "Recive", 1 },
  { "Host.TcpConnect.ErrorType", "ServerClose", 2 },
  { "Host.TcpConnect.ErrorType", "Other", 3 },
  { lua = [[
      local c = Host.TcpConnect()
      local methods = { "ConnectServer", "Reconnect", "Send", "DequeueMsg", "StartThread", "StopThread", "Dispose" }
      for _, m in ipairs(methods) do if type(c[m]) ~= "function" then return false end end
      return true ]] },
  { lua = [[
      local c = Host.TcpConnect()
      return c.state == Host.TcpConnect.eConnectState.NoStart and c.IsGoscon == false and c._isGoscon == false
        and c.isError == false and c.isReconn == false and c.gosconReconnState == 200
        and c.buffCount == 0 and c.msgLength == 0 and c.recBytesCount == 0
        and c.serverip == "" and c.serverport == 0 and c.name == "" and c.gosconTarSerName == ""
        and c.gosconId == 0 and c.gosconIndex == 1 and c.gosconRecvnumber == 0
        and c.dh64PriKey == 0 and c.gosconSecret == 0 and c.stopThread == true ]] },
  { lua = [[
      local c = Host.TcpConnect()
      c.isError = true
      c.name = "Mian"
      return c.isError == true and c.name == "Mian" ]] },
  { lua = "local c = Host.TcpConnect(); local ok, m = c:DequeueMsg(); return ok == false and m == nil" },
  { lua = [[
      Host.TcpConnect.endshake = true
      local set = Host.TcpConnect.endshake == true
      Host.TcpConnect.endshake = false
      return set ]] },
  { "Host.DH64.dh64", "PrivateKey", "function" },
  { "Host.DH64.dh64", "Publickey", "function" },
  { "Host.DH64.dh64", "Secret", "function" },
  { "Host.DH64.dh64", "powmodp", "function" },
  { "Host.DH64.dh64", "powModP", "function" },
  { "Host.DH64.dh64", "mulModP", "function" },
  { lua = [[
      local d = Host.DH64.dh64
      local a, b = d.PrivateKey(), d.PrivateKey()
      return d.Secret(a, d.Publickey(b)) == d.Secret(b, d.Publickey(a)) and d.Publickey(1) == 5
        and d.mulModP(-60, -60) == 1 and not pcall(d.powmodp, 0, 1) ]] },
  { "Host.DH64Test", "check", "function" },
  { "Host.DH64Test", "test", "function" },
  { "Host.DH64Test", "Main", "function" },
  { "Host.Brisk.Crypto", "RC4Cipher", "table" },
  { "Host.Brisk.Crypto", "RC4Stream", "table" },
  { "Host.Brisk.Crypto", "RC4KeySizeException", "table" },
  { lua = [[
      local plain = "Plaintext"
      local c = Host.Brisk.Crypto.RC4Cipher("Key")
      local out = c:XORKeyStream(string.rep("\0", #plain), 0, plain, 0, #plain)
      local d = Host.Brisk.Crypto.RC4Cipher("Key")
      return out == "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3" and d:XORKeyStream(out, 0, out, 0, #out) == plain
        and not pcall(Host.Brisk.Crypto.RC4Cipher, "") ]] },
}
