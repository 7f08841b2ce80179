export type ToastPosition = 'top-left' | 'top-center' | 'top-right' | 'bottom-left' | 'bottom-center' | 'bottom-right';

export type ToastVariant = 'default' | 'success' | 'error' | 'warning' | 'info';

export interface ToastAction {
	label: string;
	onclick: () => void;
}

export interface ToastOptions {
	id?: string;
	message: string;
	description?: string;
	variant?: ToastVariant;
	/** Milliseconds; 0 or less keeps the toast until dismissed. */
	duration?: number;
	dismissible?: boolean;
	action?: ToastAction;
}

export interface ToastEntry {
	id: string;
	message: string;
	description?: string;
	variant: ToastVariant;
	duration: number;
	dismissible: boolean;
	action?: ToastAction;
}

export const DEFAULT_MAX_TOASTS = 5;
export const DEFAULT_TOAST_DURATION_MS = 4000;

export class ToastManager {
	/** Oldest first. */
	toasts = $state.raw<ToastEntry[]>([]);

	readonly maxToasts: number;
	#counter = 0;
	#timers = new Map<string, ReturnType<typeof setTimeout>>();

	constructor(maxToasts: number = DEFAULT_MAX_TOASTS) {
		this.maxToasts = Math.max(1, Math.floor(maxToasts));
	}

	add(options: ToastOptions): string {
		const replacing = options.id !== undefined && this.toasts.some((t) => t.id === options.id);
		const id = replacing ? options.id! : (options.id ?? this.#nextId());
		const entry: ToastEntry = {
			id,
			message: options.message,
			description: options.description,
			variant: options.variant ?? 'default',
			duration: options.duration ?? DEFAULT_TOAST_DURATION_MS,
			dismissible: options.dismissible ?? true,
			action: options.action
		};
		this.#clearTimer(id);
		this.toasts = replacing ? this.toasts.map((t) => (t.id === id ? entry : t)) : [...this.toasts, entry];
		while (this.toasts.length > this.maxToasts) this.dismiss(this.toasts[0].id);
		if (entry.duration > 0) {
			this.#timers.set(
				id,
				setTimeout(() => this.dismiss(id), entry.duration)
			);
		}
		return id;
	}

	dismiss(id: string): void {
		this.#clearTimer(id);
		if (this.toasts.some((t) => t.id === id)) this.toasts = this.toasts.filter((t) => t.id !== id);
	}

	clear(): void {
		for (const id of this.#timers.keys()) this.#clearTimer(id);
		this.toasts = [];
	}

	success(message: string, options: Omit<ToastOptions, 'message' | 'variant'> = {}): string {
		return this.add({ ...options, message, variant: 'success' });
	}

	error(message: string, options: Omit<ToastOptions, 'message' | 'variant'> = {}): string {
		return this.add({ ...options, message, variant: 'error' });
	}

	warning(message: string, options: Omit<ToastOptions, 'message' | 'variant'> = {}): string {
		return this.add({ ...options, message, variant: 'warning' });
	}

	info(message: string, options: Omit<ToastOptions, 'message' | 'variant'> = {}): string {
		return this.add({ ...options, message, variant: 'info' });
	}

	/** A generated id never collides with an id a caller chose. */
	#nextId(): string {
		let id: string;
		do id = `toast-${++this.#counter}`;
		while (this.toasts.some((t) => t.id === id));
		return id;
	}

	#clearTimer(id: string): void {
		const timer = this.#timers.get(id);
		if (timer !== undefined) clearTimeout(timer);
		this.#timers.delete(id);
	}
}

let pageToasts: ToastManager | null = null;

/** The page-wide toast manager; the first call's maximum counts. */
export function getToastManager(maxToasts?: number): ToastManager {
	pageToasts ??= new ToastManager(maxToasts);
	return pageToasts;
}
