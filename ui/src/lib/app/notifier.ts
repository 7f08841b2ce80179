import type { ToastManager } from 'brenmoor-ui';
import type { Notifier } from './core.svelte';

// Long enough to read a recovery notice that arrives while the window is still loading.
const NOTICE_MS = 10_000;

export function toastNotifier(toasts: ToastManager): Notifier {
	return {
		error: (message, description) => void toasts.error(message, { description, duration: NOTICE_MS }),
		warning: (message, description) => void toasts.warning(message, { description, duration: NOTICE_MS })
	};
}
