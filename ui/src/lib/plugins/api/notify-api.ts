// Toasts a plug-in shows; each call answers a handle the plug-in can dismiss by id.
import { getToastManager } from 'brenmoor-ui';

type Variant = 'info' | 'success' | 'warning' | 'error';
/** A button on a toast: pressing it runs `onAction` and dismisses the toast. */
export interface NotifyAction {
	label: string;
	onAction(): unknown;
}

/** A toast's options: its id (to replace or dismiss it), a second line, how long it stays in milliseconds, whether it has a close button, its button. */
export interface NotifyOptions {
	id?: string;
	description?: string;
	duration?: number;
	dismissible?: boolean;
	action?: NotifyAction;
}

/** A shown toast. */
export interface NotifyHandle {
	id: string;
	dismiss(): void;
}

/** The `notify` member: toasts of four variants. */
export interface NotifyAPI {
	info(message: string, options?: NotifyOptions): NotifyHandle;
	success(message: string, options?: NotifyOptions): NotifyHandle;
	warning(message: string, options?: NotifyOptions): NotifyHandle;
	error(message: string, options?: NotifyOptions): NotifyHandle;
	dismiss(id: string): void;
}

/** The toast's button for a plug-in's action; a failing action is logged, never thrown into the window. */
function toastAction(given: unknown, id: string) {
	const action = given && typeof given === 'object' ? (given as Partial<NotifyAction>) : null;
	if (!action || typeof action.label !== 'string' || typeof action.onAction !== 'function') return undefined;
	const run = action.onAction.bind(action);
	return {
		label: action.label,
		onclick: () => {
			void (async () => run())().catch((err) => console.error(`Notification action failed for "${id}"`, err));
		}
	};
}

/** `pluginId`: whose toasts these are; a plug-in replaces and dismisses only its own, never the window's or another plug-in's. */
export function createNotifyAPI(pluginId: string): NotifyAPI {
	const toasts = getToastManager();
	const prefix = `plugin:${pluginId}:`;
	let made = 0;
	const fresh = () => {
		let id: string;
		do id = `notice-${++made}`;
		while (toasts.toasts.some((t) => t.id === prefix + id));
		return id;
	};
	const show = (variant: Variant) => (message: unknown, given?: NotifyOptions | null) => {
		const options: NotifyOptions = given && typeof given === 'object' ? given : {};
		const id = typeof options.id === 'string' ? options.id : fresh();
		toasts.add({
			message: String(message),
			variant,
			id: prefix + id,
			description: typeof options.description === 'string' ? options.description : undefined,
			duration: typeof options.duration === 'number' ? options.duration : undefined,
			dismissible: typeof options.dismissible === 'boolean' ? options.dismissible : undefined,
			action: toastAction(options.action, id)
		});
		return { id, dismiss: () => toasts.dismiss(prefix + id) };
	};
	return {
		info: show('info'),
		success: show('success'),
		warning: show('warning'),
		error: show('error'),
		dismiss: (id: string) => toasts.dismiss(prefix + String(id))
	};
}
