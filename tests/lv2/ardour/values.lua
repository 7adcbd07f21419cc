-- ardour7-lua values.lua: what Ardour's controls read of an LV2's patch:writable values
-- (its plug-in insert's property controls) for the position probe and the plug-in.
-- $ORVANTI_PHASE "create": a session with both, read as inserted, stopped and rolling.
-- "load": the session loaded (with the plug-in's state that values.sh put in), read
-- at once, stopped and rolling; then the probe's Value and the plug-in's Tempo set
-- through those controls and read back, and the session saved. "reload": read again.
local dir, phase = os.getenv ("ORVANTI_SESSION"), os.getenv ("ORVANTI_PHASE")
AudioEngine:set_backend ("None (Dummy)", "", "")

local function properties (s)
  local found = {}
  for r in s:get_routes ():iter () do
    local p = r:nth_plugin (0)
    if not p:isnil () then
      local a = p:to_automatable ()
      for param in a:all_automatable_params ():iter () do
        if param:type () == 8 then -- PluginPropertyAutomation: a patch:writable value
          local c = a:automation_control (param, false)
          found[#found + 1] = { r:name () .. ":" .. string.gsub (c:name (), ".*:", ""), c }
        end
      end
    end
  end
  return found
end

-- The probe's three numeric values, the plug-in's Tempo, Gate and Clock, and how many
-- of the plug-in's 23 read 0.
local shown = { ["probe:value"] = 1, ["probe:double"] = 1, ["probe:int"] = 1, ["orvanti:tempo"] = 1, ["orvanti:gate"] = 1, ["orvanti:clock"] = 1 }
local function show (s, when)
  local line, zeros, all = {}, 0, 0
  for _, e in ipairs (properties (s)) do
    if shown[e[1]] then line[#line + 1] = e[1] .. "=" .. e[2]:get_value () end
    if string.find (e[1], "^orvanti:") then
      all = all + 1
      if e[2]:get_value () == 0 then zeros = zeros + 1 end
    end
  end
  print (when .. ": " .. table.concat (line, " ") .. string.format (" (%d of the plug-in's %d read 0)", zeros, all))
end

local function roll (s)
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (1500000)
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
end

local s
if phase == "create" then
  s = create_session (dir, "values", 48000)
  assert (s, "cannot create the session in " .. dir)
  for _, t in ipairs ({ { "probe", "urn:davu:orvanti-position-probe" }, { "orvanti", "urn:davu:orvanti" } }) do
    local track = s:new_audio_track (2, 2, nil, 1, t[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
    local p = ARDOUR.LuaAPI.new_plugin (s, t[2], ARDOUR.PluginType.LV2, "")
    assert (not p:isnil (), "no " .. t[2])
    track:add_processor_by_index (p, 0, nil, true)
  end
  show (s, "inserted")
else
  s = load_session (dir, "values")
  assert (s, "cannot load the session in " .. dir)
  show (s, phase .. "ed")
end
ARDOUR.LuaAPI.usleep (1500000)
show (s, "1.5 s stopped")
roll (s)
show (s, "1.5 s rolled")
if phase == "load" then
  for _, e in ipairs (properties (s)) do
    if e[1] == "probe:value" then e[2]:set_value (77, PBD.GroupControlDisposition.NoGroup) end
    if e[1] == "orvanti:tempo" then e[2]:set_value (150, PBD.GroupControlDisposition.NoGroup) end
  end
  ARDOUR.LuaAPI.usleep (300000)
  show (s, "set through the controls")
end
s:save_state ("", false, false, false, false, false)
close_session ()
