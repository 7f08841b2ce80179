// Closing the current shell window, after the unsaved-file guard when it is installed.
import type { CoreBridge } from './core.svelte';
import { requestGuardedWindowClose } from '$lib/plugins/builtin/preview/autosave/close-guard';

export function closeShellWindow(bridge: Pick<CoreBridge, 'invokePlugin' | 'windowLabel'>): void {
	if (requestGuardedWindowClose()) return;
	void bridge.invokePlugin('window', 'close', { label: bridge.windowLabel() }).catch(() => {});
}
