// A component whose code loads when it is first drawn, so large previews stay out of the
// first-paint bundle. The loaded module is asked for once.
import type { Component } from 'svelte';
import LazyComponent from './LazyComponent.svelte';

export function lazyComponent<Props extends Record<string, any>>(load: () => Promise<{ default: Component<Props> }>): Component<Props> {
	let loaded: Promise<Component<Props>> | null = null;
	const get = () => {
		loaded ??= load().then((module) => module.default);
		loaded.catch(() => (loaded = null));
		return loaded;
	};
	// The wrapper's props are the caller's, with the loader added; reads stay live through the proxy.
	const wrapper = (internals: unknown, props: Record<string | symbol, unknown>) =>
		(LazyComponent as unknown as (i: unknown, p: unknown) => unknown)(
			internals,
			new Proxy(props, {
				get: (target, key, receiver) => (key === 'load' ? get : Reflect.get(target, key, receiver)),
				has: (target, key) => key === 'load' || Reflect.has(target, key)
			})
		);
	return wrapper as unknown as Component<Props>;
}
