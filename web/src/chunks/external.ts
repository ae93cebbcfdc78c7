// One chunk for the outside mode: its list of external orders and the new-order screen.
export { default as ExternalOrder } from '../external/ExternalOrder.vue'
export { default as OnlineOrders } from '../external/OnlineOrders.vue'
