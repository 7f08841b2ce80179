declare global {
	namespace App {}

	interface Window {
		/** Injected by the native window before page scripts run; absent in a browser tab. */
		__QUOREX__?: { label: string; secret: string };
	}
}

export {};
