// A plug-in's side of the window's event bus: its subscriptions carry its id, so deactivation ends
// them; it emits and registers only events under its own id.
import type { EventHandler, EventManager, EventSubscription } from '$lib/app/events';

const LOCAL_ID = /^[a-z][a-z0-9-]*(?:\.[a-z][a-z0-9-]*)*$/;

export type PluginEventBus = Pick<EventManager, 'on' | 'once' | 'emit' | 'registerEvent'>;

export function createEventsAPI(pluginId: string, bus: PluginEventBus) {
	return {
		on: (id: string, handler: EventHandler): EventSubscription => bus.on(String(id), handler, pluginId),
		once: (id: string, handler: EventHandler): EventSubscription => bus.once(String(id), handler, pluginId),
		emit(id: string, payload?: unknown): void {
			const name = String(id);
			if (name.startsWith('core.')) throw new Error(`Plugins cannot emit core event "${name}"`);
			if (!name.startsWith(`${pluginId}.`)) throw new Error(`Plugin "${pluginId}" cannot emit event "${name}" owned by another plugin`);
			bus.emit(name, payload ?? null);
		},
		register(localId: string, description?: string): void {
			const local = String(localId);
			if (!LOCAL_ID.test(local) || local.startsWith('core.') || local === pluginId || local.startsWith(`${pluginId}.`))
				throw new Error(`Invalid plugin event name "${local}"`);
			bus.registerEvent({
				id: `${pluginId}.${local}`,
				description: typeof description === 'string' ? description : undefined,
				pluginId,
				sincePluginApiVersion: '1.0.0'
			});
		}
	};
}
