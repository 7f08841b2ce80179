// What the main window may show before ordinary work, one surface at a time: the full-disk reminder
// (macOS only), What's New after an upgrade, and the first-run welcome tutorial.
import type { Component } from 'svelte';

export const WELCOME_TUTORIAL_ID = 'welcome';
export const FREE_SCREEN_POLL_MS = 100;
export const FREE_SCREEN_MAX_WAIT_MS = 60_000;

export interface GateModals {
	readonly hasModals: boolean;
	open(component: Component<any>, props?: Record<string, unknown>): Promise<unknown>;
}

export interface FullDiskAccessGateHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	showReminder(): boolean;
	modals: GateModals;
	modal: Component<any>;
}

/** Shows the reminder only where the system has such a permission and it is not granted. */
export async function runFullDiskAccessLaunchGate(host: FullDiskAccessGateHost): Promise<void> {
	try {
		if ((await host.invoke<boolean>('is_macos_cmd')) !== true) return;
		if (!host.showReminder()) return;
		const status = await host.invoke<{ granted?: boolean } | null>('get_full_disk_access_status_cmd');
		if (status?.granted) return;
		void host.modals.open(host.modal).catch(() => {});
	} catch {
		// a gate shows nothing on failure
	}
}

export async function runWhatsNewLaunchGate(service: { maybeAutoOpenWhatsNewModal(): Promise<void> }): Promise<void> {
	try {
		await service.maybeAutoOpenWhatsNewModal();
	} catch {
		// a gate shows nothing on failure
	}
}

export interface TutorialGateHost {
	tutorials: { readonly open: boolean; isCompleted(id: string): boolean; start(id: string): boolean };
	modals: { readonly hasModals: boolean };
	sleep?: (ms: number) => Promise<void>;
	now?: () => number;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Starts the welcome tutorial once no dialog is open, unless it was completed. */
export async function runTutorialLaunchGate(host: TutorialGateHost): Promise<void> {
	try {
		const { tutorials, modals } = host;
		if (tutorials.isCompleted(WELCOME_TUTORIAL_ID)) return;
		const sleep = host.sleep ?? pause;
		const now = host.now ?? Date.now;
		const started = now();
		while (modals.hasModals && now() - started < FREE_SCREEN_MAX_WAIT_MS) await sleep(FREE_SCREEN_POLL_MS);
		if (tutorials.isCompleted(WELCOME_TUTORIAL_ID) || tutorials.open) return;
		tutorials.start(WELCOME_TUTORIAL_ID);
	} catch {
		// a gate shows nothing on failure
	}
}
