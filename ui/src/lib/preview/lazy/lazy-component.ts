// A component whose code loads when it is first drawn, so large previews stay out of the
// first-paint bundle. The loaded module is asked for once.
import type { Component } from 'svelte';
import { whenFirstRowsIdle } from '$lib/core/first-rows';
import LazyComponent from './LazyComponent.svelte';

const whenIdle = (run: () => void) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(run, { timeout: 2000 }) : setTimeout(run, 0));

/**
 * A lazily drawn component; `preload` brings its code in ahead of its first draw, and `loaded` is
 * the component itself once its code is in (null before), for a caller drawing many at once
 * without the wrapper around each.
 */
export type LazyComponentOf<Props extends Record<string, any>> = Component<Props> & { preload(): Promise<unknown>; loaded(): Component<Props> | null };

/**
 * With `warm`, the code also loads once the window's first rows are drawn and the page is idle,
 * so a component drawn many times at once (a tile's thumbnail) does not wait for its code then.
 */
export function lazyComponent<Props extends Record<string, any>>(
	load: () => Promise<{ default: Component<Props> }>,
	{ warm = false }: { warm?: boolean } = {}
): LazyComponentOf<Props> {
	let loaded: Promise<Component<Props>> | null = null;
	// The component once its code is in: later draws take it at once.
	let component: Component<Props> | null = null;
	const get = () => {
		loaded ??= load().then((module) => (component = module.default));
		loaded.catch(() => (loaded = null));
		return loaded;
	};
	const ready = () => component;
	// Asked for the gate once idle: the window holds it from its start, after this module runs.
	if (warm) whenIdle(() => void whenFirstRowsIdle().then(() => get().catch(() => {})));
	// The wrapper's props are the caller's, with the loader and the loaded component added; reads stay live through the proxy.
	const wrapper = (internals: unknown, props: Record<string | symbol, unknown>) =>
		(LazyComponent as unknown as (i: unknown, p: unknown) => unknown)(
			internals,
			new Proxy(props, {
				get: (target, key, receiver) => (key === 'load' ? get : key === 'ready' ? ready : Reflect.get(target, key, receiver)),
				has: (target, key) => key === 'load' || key === 'ready' || Reflect.has(target, key)
			})
		);
	return Object.assign(wrapper as unknown as Component<Props>, { preload: get, loaded: ready });
}
