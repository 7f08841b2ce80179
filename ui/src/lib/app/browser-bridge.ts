import { emit, invoke, invokePlugin, listen, windowLabel } from '$lib/core/bridge';
import type { CoreBridge } from './core.svelte';

export const browserBridge: CoreBridge = {
	invoke,
	invokePlugin,
	listen,
	emit,
	windowLabel,
	pathname: () => (typeof location === 'undefined' ? '/' : location.pathname)
};
