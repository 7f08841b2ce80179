export type ControlSize = 'xs' | 'sm' | 'md' | 'lg';

export interface ControlSizeSpec {
	/** Full border-box height in px. */
	height: number;
	/** Horizontal inset of a text-only control. */
	inset: number;
	/** Insets (left, right) of a control with a leading icon. */
	iconInsetLeft: number;
	iconInsetRight: number;
	/** Font size in px; null means the surroundings' size. */
	fontSize: number | null;
	icon: number;
	gap: number;
}

export const controlSizes: Readonly<Record<ControlSize, ControlSizeSpec>> = Object.freeze({
	xs: { height: 16, inset: 6, iconInsetLeft: 4, iconInsetRight: 8, fontSize: 11, icon: 12, gap: 4 },
	sm: { height: 22, inset: 6, iconInsetLeft: 4, iconInsetRight: 8, fontSize: 12, icon: 14, gap: 4 },
	md: { height: 28, inset: 8, iconInsetLeft: 8, iconInsetRight: 10, fontSize: 14, icon: 16, gap: 8 },
	lg: { height: 32, inset: 10, iconInsetLeft: 8, iconInsetRight: 12, fontSize: null, icon: 20, gap: 8 }
});

export function controlIconSize(size: ControlSize): number {
	return (controlSizes[size] ?? controlSizes.md).icon;
}
