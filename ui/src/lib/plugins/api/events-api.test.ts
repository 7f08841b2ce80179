// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EventManager } from '$lib/app/events';
import { createEventsAPI } from './events-api';

const bus = () => new EventManager();

describe('plug-in events', () => {
	it('registers and emits only under the plug-in’s own id, its subscriptions owned by it', () => {
		const events = bus();
		const tool = createEventsAPI('acme.tool', events);
		const seen: unknown[] = [];
		tool.register('done', 'The tool finished');
		tool.on('acme.tool.done', (p) => seen.push(p));
		tool.emit('acme.tool.done', { n: 1 });
		expect(seen).toEqual([{ n: 1 }]);
		expect(events.getRegisteredEvents().find((e) => e.id === 'acme.tool.done')).toMatchObject({ pluginId: 'acme.tool', sincePluginApiVersion: '1.0.0' });
		const refused: [() => void, string][] = [
			[() => tool.emit('acme.other.done'), 'Plugin "acme.tool" cannot emit event "acme.other.done" owned by another plugin'],
			[() => tool.emit('core.ready'), 'Plugins cannot emit core event "core.ready"'],
			[() => tool.register('Done'), 'Invalid plugin event name "Done"'],
			[() => tool.register('core.x'), 'Invalid plugin event name "core.x"'],
			[() => tool.register('acme.tool.x'), 'Invalid plugin event name "acme.tool.x"'],
			[() => tool.register('acme.tool'), 'Invalid plugin event name "acme.tool"']
		];
		for (const [run, message] of refused) expect(run, message).toThrow(message);
		// Deactivation ends its subscriptions and registrations; the next activation registers again.
		events.unsubscribeAll('acme.tool');
		tool.register('done');
		tool.emit('acme.tool.done', { n: 2 });
		expect(seen).toHaveLength(1);
	});
});
