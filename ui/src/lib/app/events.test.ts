// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { EventManager, type EventEnvironment } from './events';

function manualFrames() {
	const frames: (() => void)[] = [];
	const env: EventEnvironment = {
		requestFrame: (cb) => frames.push(cb),
		cancelFrame: () => {},
		now: () => 42,
		watchResize: () => () => {}
	};
	return { env, flush: () => frames.splice(0).forEach((f) => f()) };
}

function bus() {
	const frames = manualFrames();
	const events = new EventManager(frames.env);
	events.init();
	return { events, ...frames };
}

describe('EventManager', () => {
	it.each([
		['core.file.saved', true],
		['acme.thing-1.done', true],
		['core', false],
		['Core.file.saved', false],
		['core..saved', false],
		['core.1file', false],
		['core.file.', false]
	])('id %s is valid: %s', (id, valid) => {
		const events = new EventManager(manualFrames().env);
		const register = () => events.registerEvent({ id });
		if (valid) expect(register).not.toThrow();
		else expect(register).toThrow(`Invalid event id "${id}"`);
	});

	it('refuses duplicates, unknown ids and impure payloads, even without listeners', () => {
		const { events } = bus();
		expect(() => events.registerEvent({ id: 'core.file.saved' })).toThrow(
			'Event id collision: "core.file.saved" is already registered'
		);
		expect(() => events.on('acme.nope', () => {})).toThrow('Event "acme.nope" is not registered');
		class Thing {}
		const cyclic: Record<string, unknown> = {};
		cyclic.self = cyclic;
		for (const bad of [{ path: undefined }, { at: new Date() }, { n: NaN }, [1, , 2], new Thing(), cyclic, () => 1]) {
			expect(() => events.emit('core.file.saved', bad)).toThrow(
				'Event "core.file.saved" payload must contain only finite plain data'
			);
		}
		const shared = { a: 1 };
		expect(() => events.emit('core.file.saved', { x: shared, y: shared })).not.toThrow();
	});

	it('hands every handler one frozen deep copy', () => {
		const { events } = bus();
		const seen: unknown[] = [];
		events.on('core.file.deleted', (p) => seen.push(p));
		events.on('core.file.deleted', (p) => seen.push(p));
		const payload = { paths: ['/a'] };
		events.emit('core.file.deleted', payload);
		expect(seen[0]).toBe(seen[1]);
		expect(seen[0]).not.toBe(payload);
		expect(Object.isFrozen(seen[0])).toBe(true);
		expect(Object.isFrozen((seen[0] as { paths: string[] }).paths)).toBe(true);
		payload.paths.push('/b');
		expect(seen[0]).toEqual({ paths: ['/a'] });
	});

	it('runs captured handlers in order despite unsubscribes, throws and re-entrant once', () => {
		const { events } = bus();
		const calls: string[] = [];
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		events.once('core.file.saved', () => {
			calls.push('once');
			events.emit('core.file.saved', { path: '/nested' });
		});
		events.on('core.file.saved', () => {
			calls.push('first');
			later.unsubscribe();
			throw new Error('boom');
		});
		const later = events.on('core.file.saved', (p) => calls.push('later:' + (p as { path: string }).path));
		events.emit('core.file.saved', { path: '/x' });
		// The nested emission runs inside the once handler: it reaches "first" and "later" but not "once" again.
		expect(calls).toEqual(['once', 'first', 'later:/nested', 'first', 'later:/x']);
		expect(error).toHaveBeenCalledWith('Event handler failed for "core.file.saved"', expect.any(Error));
		error.mockRestore();
	});

	it('coalesces settled-layout requests into one event per frame', async () => {
		const { events, flush } = bus();
		const got: unknown[] = [];
		events.on('core.layout.settled', (p) => got.push(p));
		events.requestLayoutSettled('panel-resize', ['a']);
		events.requestLayoutSettled('center-structure', ['b']);
		events.requestLayoutSettled('panel-resize', ['a']);
		await Promise.resolve();
		flush();
		expect(got).toEqual([{ reasons: ['panel-resize', 'center-structure'], affectedIds: ['a', 'b'], timestamp: 42 }]);
		flush();
		expect(got).toHaveLength(1);
	});

	it('unsubscribeAll removes a plug-in’s handlers and its own ids only', () => {
		const { events } = bus();
		const other = vi.fn();
		events.on('core.file.saved', () => {}, 'acme');
		events.on('core.file.saved', other);
		events.registerEvent({ id: 'acme.ping', pluginId: 'acme' });
		events.on('acme.ping', other);
		events.unsubscribeAll('acme');
		expect(events.getSubscriberCount('core.file.saved')).toBe(1);
		expect(events.hasEvent('acme.ping')).toBe(false);
		expect(events.getSubscriberCount('acme.ping')).toBe(0);
	});

	it('accepts subscriptions to registered events nobody emits', () => {
		const { events } = bus();
		expect(() => events.on('core.tab.switched', () => {})).not.toThrow();
		expect(events.getRegisteredEvents().every((d) => d.sincePluginApiVersion === '1.0.0')).toBe(true);
	});
});
