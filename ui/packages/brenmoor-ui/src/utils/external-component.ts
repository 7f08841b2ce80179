// Mounting of plug-in components that bring their own create/update/destroy.

export interface ExternalInstance {
	update?(props: Record<string, unknown>): void;
	destroy?(): void;
}

export interface ExternalComponent {
	create(container: HTMLElement, props: Record<string, unknown>): ExternalInstance | void;
}

export function isExternalComponent(value: unknown): value is ExternalComponent {
	return typeof value === 'object' && value !== null && typeof (value as ExternalComponent).create === 'function';
}

/** Plug-in errors are swallowed so a broken plug-in cannot take the window down. */
export function mountExternal(container: HTMLElement, component: unknown, props: Record<string, unknown>) {
	let instance: ExternalInstance | void = undefined;
	if (isExternalComponent(component)) {
		try {
			instance = component.create(container, props);
		} catch {
			instance = undefined;
		}
	}
	return {
		update(next: Record<string, unknown>) {
			try {
				instance?.update?.(next);
			} catch {
				// ignored
			}
		},
		destroy() {
			try {
				instance?.destroy?.();
			} catch {
				// ignored
			}
		}
	};
}
