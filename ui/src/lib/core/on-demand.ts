// Code the first screen never runs, loaded on its first use: the click or key that asked for it is
// held while it loads and handled once it is in.

export interface OnDemand<M> {
	/** The module once its code is in, else null. */
	loaded(): M | null;
	/** The module, loaded once; a failed load is tried again on the next call. */
	load(): Promise<M>;
	/** Runs `use` at once when the module is in; else holds `event` (its default action is prevented) and runs `use` with it once loaded. */
	withEvent<E extends Event>(event: E, use: (module: M, event: E) => void): void;
}

/**
 * The event as it stood when it was held: its target, current target and pointer position stay
 * readable after its dispatch, and a handler that prevents its default again does no harm.
 */
export function heldEvent<E extends Event>(event: E): E {
	const currentTarget = event.currentTarget;
	return new Proxy(event, {
		get(target, key) {
			if (key === 'currentTarget') return currentTarget;
			if (key === 'defaultPrevented') return false;
			if (key === 'preventDefault' || key === 'stopPropagation' || key === 'stopImmediatePropagation') return () => {};
			const value = Reflect.get(target, key, target);
			return typeof value === 'function' ? value.bind(target) : value;
		}
	});
}

export function onDemand<M>(load: () => Promise<M>): OnDemand<M> {
	let module: M | null = null;
	let loading: Promise<M> | null = null;
	const get = () => {
		if (!loading) {
			loading = load().then((m) => (module = m));
			loading.catch(() => (loading = null));
		}
		return loading;
	};
	return {
		loaded: () => module,
		load: get,
		withEvent(event, use) {
			if (module) return use(module, event);
			event.preventDefault();
			const held = heldEvent(event);
			get().then(
				(m) => use(m, held),
				(err: unknown) => console.error('Code the window needs could not load', err)
			);
		}
	};
}
