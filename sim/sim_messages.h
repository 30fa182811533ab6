// SPDX-License-Identifier: MIT
/*
 * Messages of the Quillscope simulated target (quillscope-sim).
 * The viewers read this file for the texts; the simulator includes it for the numbers.
 */
#ifndef SIM_MESSAGES_H
#define SIM_MESSAGES_H

/* Start-up */
#define SIM_BOOT 0x0001          /* System boot, firmware */
#define SIM_RESET_CAUSE 0x0002   /* Reset cause */
#define SIM_CLOCK 0x0003         /* Core clock (Hz) */
#define SIM_HEAP 0x0004          /* Heap free (bytes) */
#define SIM_TASKS_STARTED 0x0005 /* Scheduler started, tasks: */

/* Sensors */
#define SIM_SENSOR 0x0010     /* Sensor reading: channel, raw, celsius */
#define SIM_SUPPLY 0x0011     /* Supply voltage (8:8 V) */
#define SIM_HEARTBEAT 0x0012  // Heartbeat, uptime (ms)

/* Transactions: nested blocks */
#define SIM_TXN_BEGIN 0x0020   /* Begin transaction */
#define SIM_TXN_STEP 0x0021    /* Step */
#define SIM_TXN_END 0x0022     /* End transaction, status */
#define SIM_FLASH_BEGIN 0x0023 /* Flash write begin, address */
#define SIM_FLASH_END 0x0024   /* Flash write done, bytes */

/* Commands and events */
#define SIM_COMMAND 0x0030      /* User command */
#define SIM_LINK_UP 0x0031      /* Radio link up, peer */
#define SIM_LINK_QUALITY 0x0032 /* Radio link quality (%) */
#define SIM_COUNTER64 0x0033    /* Energy counter (uJ) */

/* Problems */
#define SIM_ERROR_TIMEOUT 0x0040 /* Error: sensor timeout on channel */
#define SIM_ERROR_CRC 0x0041     /* Error: CRC mismatch, expected/got */
#define SIM_WARNING_HEAP 0x0042  /* Warning: heap low (bytes) */

/* Numbered mode: every row starts with this message and its sequence number */
#define SIM_SEQUENCE 0x0050 /* Seq */

#endif /* SIM_MESSAGES_H */
