ardour { ["type"] = "dsp", name = "Vardex Test Chord", category = "Utility", license = "GPL", author = "Vardex tests",
         description = [[Plays a held chord from the session start for the plug-in's DAW test.]] }

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end

local rate = 48000
function dsp_init (r) rate = r end

local notes = { 48, 55, 60, 64 }

function dsp_run (_, _, n_samples)
	assert (type (midiout) == "table")
	if not Session:transport_rolling () then return end
	local pos = Session:transport_sample ()
	local cnt = 1
	local events = { { 0, 0x90 }, { math.floor (2 * rate), 0x80 } }
	for _, e in ipairs (events) do
		local at, status = e[1], e[2]
		if at >= pos and at < pos + n_samples then
			for _, n in ipairs (notes) do
				midiout[cnt] = { time = at - pos + 1, data = { status, n, 100 } }
				cnt = cnt + 1
			end
		end
	end
end
