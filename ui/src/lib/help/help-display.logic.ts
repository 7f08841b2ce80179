// Fixed figures of help mode and the label of its key.
import type { AppPlatform } from '$lib/app/platform';

export const HELP_MODE_ACTIVATION_DELAY_MS = 250;
export const HELP_SPOT_HIGHLIGHT_INSET = 2;
export const HELP_PANEL_OFFSET = 8;
export const HELP_PANEL_MIN_WIDTH = 220;
export const HELP_PANEL_MAX_WIDTH = 320;
export const HELP_OVERLAY_Z_INDEX = 999;

/** Estimated panel sizes, for placing a panel before it is drawn. */
export function estimatedHelpPanelSize(kind: 'compact' | 'expanded', hasDocLink: boolean): { width: number; height: number } {
	if (kind === 'compact') return { width: 260, height: 64 };
	return hasDocLink ? { width: 300, height: 200 } : { width: 300, height: 160 };
}

export function getHelpModifierLabel(platform: AppPlatform | string = 'linux'): string {
	return platform === 'macos' ? '⌥ Option' : 'Alt';
}
