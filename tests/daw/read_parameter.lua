-- Loads the DAW test's session in a fresh process, prints the instrument's parameter at an
-- index and saves the session again.  Usage: ardour7-lua read_parameter.lua SESSION_DIR INDEX
local dir, index = arg[1], tonumber (arg[2])
assert (load_session (dir, "vardex"), "cannot load the session")
local track = Session:route_by_name ("Synth")
assert (not track:isnil (), "no track named Synth")
local insert = track:nth_plugin (1):to_insert ()
local value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, index, false)
print ("parameter", value)
Session:save_state ("", false, false, false, false, false)
