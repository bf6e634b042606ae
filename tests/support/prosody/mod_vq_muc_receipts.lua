-- Emulation of the service's chat server, for the tests and the demo only: the service answers a
-- room message that asks for a delivery receipt (XEP-0184) with a receipt from the room's own
-- address. Stock Prosody sends none, and without it no room message would ever count as delivered.
-- The receipt follows the room's copy of the message, as from a server that has passed it on.

local st = require "util.stanza";

local xmlns_receipts = "urn:xmpp:receipts";

module:hook("muc-occupant-groupchat", function (event)
	local stanza = event.stanza;
	if not stanza:get_child("request", xmlns_receipts) then
		return;
	end
	-- The room gives every message an id before this event, so there is always one to name.
	local receipt = st.message({ from = event.room.jid; to = event.from; id = stanza.attr.id .. "-receipt" })
		:tag("received", { xmlns = xmlns_receipts; id = stanza.attr.id }):up();
	module:add_timer(0, function ()
		module:send(receipt);
	end);
	-- Runs after the room's own checks (role, moderation), which stop the event for a message it refuses.
end, -10);
