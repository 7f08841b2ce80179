import { getToastManager } from 'brenmoor-ui';

export type PluginSurface = 'module' | 'preview' | 'fullscreen' | 'view' | 'thumbnail';
export interface LogErrorContext {
	surface?: PluginSurface;
	label?: string;
}

export function toError(value: unknown): Error {
	if (value instanceof Error) return value;
	return new Error(typeof value === 'string' ? value : String(value));
}

export function errorMessage(value: unknown): string {
	if (typeof value === 'string') return value;
	if (value instanceof Error) return value.message;
	return String(value);
}

export async function tryCatch<T>(fn: () => T | Promise<T>): Promise<{ data: T; err: null } | { data: null; err: Error }> {
	try {
		return { data: await fn(), err: null };
	} catch (err) {
		return { data: null, err: toError(err) };
	}
}

export function logError(failure: unknown, notify = false, context: LogErrorContext = {}, toasts = getToastManager()): void {
	console.error(toError(failure), context);
	if (!notify) return;
	toasts.error(context.label ? `${context.label} failed to load` : 'A plugin failed to load');
}
