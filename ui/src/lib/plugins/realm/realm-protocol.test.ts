// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cloneable, failureFields, RealmChannel } from './realm-protocol';

/** A stand-in for the frame's end: answers requests, and calls the host once. */
function frameEnd(port: MessagePort) {
	const seen: unknown[] = [];
	let loadId = 0;
	port.onmessage = (event) => {
		const m = event.data;
		seen.push(m);
		if (m.t === 'load') {
			loadId = m.id;
			port.postMessage({ t: 'call', id: 7, member: 'invoke', args: ['spawn_terminal_cmd', {}] });
		}
		if (m.t === 'result' && m.id === 7) port.postMessage({ t: 'result', id: loadId, ok: false, error: m.error, code: 'X' });
	};
	port.postMessage({ t: 'hello' });
	return seen;
}

describe('the realm channel', () => {
	it('routes the frame calls to the host and carries refusals back as errors', async () => {
		const { port1, port2 } = new MessageChannel();
		const calls: string[] = [];
		const channel = new RealmChannel(port1, async (member, args) => {
			calls.push(`${member}:${String(args[0])}`);
			throw new Error('Permission denied: command "spawn_terminal_cmd" is not allowed. This plugin may need additional permissions.');
		});
		frameEnd(port2);
		await channel.hello;
		// The frame's answer to the load carries the host's refusal of the frame's own call.
		const answer = channel.request('load', { code: 'x', dropped: () => 1 });
		await expect(answer).rejects.toThrow('Permission denied: command "spawn_terminal_cmd"');
		expect(calls).toEqual(['invoke:spawn_terminal_cmd']);
		channel.close();
		await expect(channel.request('activate')).rejects.toThrow('Plugin frame is closed');
		port2.close();
	});

	it('carries a failure to the frame with its code and stage, when they are texts', async () => {
		const { port1, port2 } = new MessageChannel();
		const channel = new RealmChannel(port1, async () => {
			throw Object.assign(new Error('Operation aborted'), { code: 'aborted', stage: 'walk' });
		});
		const reply = new Promise<Record<string, unknown>>((resolve) => {
			port2.onmessage = (event) => resolve(event.data);
		});
		port2.postMessage({ t: 'call', id: 3, member: 'files.getFolderSummary', args: [] });
		expect(await reply).toEqual({ t: 'result', id: 3, ok: false, error: 'Operation aborted', code: 'aborted', stage: 'walk' });
		expect(failureFields(Object.assign(new Error('x'), { code: 7, stage: { a: 1 } }))).toEqual({ error: 'x' });
		expect(failureFields('plain')).toEqual({ error: 'plain' });
		channel.close();
		port2.close();
	});

	it('moves the code bytes to the frame rather than copying them', async () => {
		const { port1, port2 } = new MessageChannel();
		const channel = new RealmChannel(port1, async () => null);
		const received = new Promise<Record<string, unknown>>((resolve) => {
			port2.onmessage = (event) => resolve(event.data);
		});
		const bytes = new TextEncoder().encode('export default {};');
		void channel.request('load', { styles: '' }, { bytes }, [bytes.buffer]).catch(() => {});
		expect(bytes.byteLength).toBe(0);
		const message = await received;
		expect(new TextDecoder().decode(message.bytes as Uint8Array)).toBe('export default {};');
		channel.close();
		port2.close();
	});

	it('drops what cannot cross to a frame', () => {
		expect(cloneable({ a: 1, f: () => 1, nested: [{ g: () => 2, b: 'x' }] })).toEqual({ a: 1, nested: [{ b: 'x' }] });
	});
});
