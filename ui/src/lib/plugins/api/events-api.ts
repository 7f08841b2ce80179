// A plug-in's side of the window's event bus: its subscriptions carry its id, so deactivation ends
// them; it emits and registers only events under its own id.
import type { EventHandler, EventManager, EventPayload, EventSubscription } from '$lib/app/events';

const LOCAL_ID = /^[a-z][a-z0-9-]*(?:\.[a-z][a-z0-9-]*)*$/;

export type PluginEventBus = Pick<EventManager, 'on' | 'once' | 'emit' | 'registerEvent'>;

/** The `events` member: the window's event bus, seen from one plug-in. */
export interface EventsAPI {
	/** Subscribes until `unsubscribe` or until the plug-in stops. */
	on<K extends string>(id: K, handler: EventHandler<EventPayload<K>>): EventSubscription;
	/** As `on`, for the next event only. */
	once<K extends string>(id: K, handler: EventHandler<EventPayload<K>>): EventSubscription;
	/** Emits one of the plug-in's own events (`<plug-in id>.<local id>`), with plain data as payload. */
	emit<K extends string>(id: K, payload?: EventPayload<K>): void;
	/** Registers the event `<plug-in id>.<local id>`. */
	register(localId: string, description?: string): void;
}

export function createEventsAPI(pluginId: string, bus: PluginEventBus): EventsAPI {
	return {
		on: (id, handler) => bus.on(String(id), handler as EventHandler, pluginId),
		once: (id, handler) => bus.once(String(id), handler as EventHandler, pluginId),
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
