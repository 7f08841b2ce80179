// Toasts a plug-in shows; each call answers a handle the plug-in can dismiss by id.
import { getToastManager } from 'brenmoor-ui';

type Variant = 'info' | 'success' | 'warning' | 'error';
interface NotifyOptions {
	id?: string;
	description?: string;
	duration?: number;
	dismissible?: boolean;
}

export function createNotifyAPI() {
	const toasts = getToastManager();
	const show = (variant: Variant) => (message: unknown, options: NotifyOptions = {}) => {
		const id = toasts.add({
			message: String(message),
			variant,
			id: typeof options.id === 'string' ? options.id : undefined,
			description: typeof options.description === 'string' ? options.description : undefined,
			duration: typeof options.duration === 'number' ? options.duration : undefined,
			dismissible: typeof options.dismissible === 'boolean' ? options.dismissible : undefined
		});
		return { id, dismiss: () => toasts.dismiss(id) };
	};
	return {
		info: show('info'),
		success: show('success'),
		warning: show('warning'),
		error: show('error'),
		dismiss: (id: string) => toasts.dismiss(String(id))
	};
}
