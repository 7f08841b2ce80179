// What the kit takes from the shell, injected so the kit builds and tests on its own.

export interface KitPlatform {
	/** The shell's URL for a local file path. */
	convertFileSrc(path: string): string;
	/** Starts moving the window under the pointer. */
	startWindowDrag(): Promise<void> | void;
	isMac(): boolean;
}

const defaults: KitPlatform = {
	convertFileSrc: (path) => `asset://localhost/${encodeURIComponent(path)}`,
	startWindowDrag: () => undefined,
	isMac: () => typeof navigator !== 'undefined' && /mac/i.test(navigator.platform)
};

let current: KitPlatform = { ...defaults };

export function configureKitPlatform(platform: Partial<KitPlatform>): void {
	current = { ...current, ...platform };
}

export function resetKitPlatform(): void {
	current = { ...defaults };
}

export function kitPlatform(): KitPlatform {
	return current;
}
